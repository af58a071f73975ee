#pragma once
// Tips: "TipsManager", an overlay of the scene root, with its modal "TipsPanel" (hidden): the
// picture "TipsImage" and a "CloseButton". The manager asks for the tip when the scene starts.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class TipsManager;

class TipsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "tips"; }
    void Build(FeatureScene& scene) override;

private:
    engine::Weak<TipsManager> _manager;
};

}  // namespace Trelvani
