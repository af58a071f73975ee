#pragma once
// One-time rewards: the deck's follow button (tag 16 decides whether it shows) and the claim of
// the follow reward on the next focus gain.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class OnetimeRewardManager;

namespace onetime_layout {
// "OnetimeRewardManager" under the deck, holding the hidden button "FollowIGRewardButton" that
// opens the configuration's instagramUrl.
OnetimeRewardManager* BuildOnetimeReward(engine::Node* deck, const MainConfig* mainConfig);
}  // namespace onetime_layout

class OnetimeRewardFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "onetime"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<OnetimeRewardManager> _manager;
};

}  // namespace Trelvani
