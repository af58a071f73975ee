#pragma once
// The panel of rewards the back end announces (tag 9).
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class GeneralRewardManager;

namespace rewards_layout {
// "GeneralRewardManager", an overlay of the scene root, its panel hidden.
GeneralRewardManager* BuildGeneralReward(engine::Node* root, const SpritesGallerySO* gallery);
}  // namespace rewards_layout

class RewardsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "rewards"; }
    void Build(FeatureScene& scene) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<GeneralRewardManager> _generalReward;
};

}  // namespace Trelvani
