#pragma once
// Help: the page panel opened when the side menu announces "help", and the first-run tutorial
// (the welcome panel, the same pages, the closing panel).
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class HelpManager;

namespace help_layout {
// "HelpManager", an overlay of the scene root, with its general panel "HelpView" (hidden): the
// "Image" of the page with its "CaptionText" over it, the counter "IndexText", "PrevButton",
// "NextButton" and a "CloseButton"; and the hidden panels "TutorialStartPanel" and
// "TutorialEndPanel", each covered by its button ("TutorialStartButton",
// "TutorialEndButton").
HelpManager* BuildHelpPanel(engine::Node* root);
}  // namespace help_layout

class HelpFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "help"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<HelpManager> _manager;
};

}  // namespace Trelvani
