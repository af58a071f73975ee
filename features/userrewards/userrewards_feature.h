#pragma once
// Pending rewards: the reward panel (tag 18 fills it) and the deck's "HADIAH" button with the
// count of waiting rewards.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class UserRewardsManager;

namespace userrewards_layout {
// "UserRewardsManager", an overlay of the scene root holding the hidden panel
// "UserRewardsView/Panel"; and, when a deck is given, its button "Deck/UserRewardsButton".
UserRewardsManager* BuildUserRewards(engine::Node* root, engine::Node* deck,
                                     const SpritesGallerySO* gallery);
}  // namespace userrewards_layout

class UserRewardsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "userrewards"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<UserRewardsManager> _manager;
};

}  // namespace Trelvani
