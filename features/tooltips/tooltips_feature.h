#pragma once
// The tooltips of the elements a new player would wonder about: the counters of the top bar and
// the energy bar, which show numbers only. Buttons say what they do on their labels and carry
// none, so a press on one (the spin button above all) acts without a bubble over it. Last in the
// scene's list, it gives each such element its tooltip once every feature has built its nodes.
#include <string>
#include <vector>

#include "features/feature.h"

namespace Trelvani {

// A scene element that explains itself: the node's path under the scene root and its text.
struct TooltipText {
    std::string path;
    std::string description;
};
// The shipped game's tooltips.
const std::vector<TooltipText>& GameTooltips();

class TooltipsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "tooltips"; }
    // Adds a TooltipTrigger to each element of GameTooltips() the scene has.
    void Build(FeatureScene& scene) override;
};

}  // namespace Trelvani
