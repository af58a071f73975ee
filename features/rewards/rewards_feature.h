#pragma once
// Reward popups: the panel of rewards the back end announces (tag 9) and the self-closing
// animated reward the slot machine shows.
#include "engine/weak.h"
#include "features/feature.h"

namespace Trelvani {

class GeneralRewardManager;
class GeneralAnimateRewardManager;

namespace rewards_layout {
// "GeneralAnimateRewardManager", an overlay of the scene root, its panel hidden.
GeneralAnimateRewardManager* BuildAnimateReward(engine::Node* root,
                                                const SpritesGallerySO* gallery);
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
