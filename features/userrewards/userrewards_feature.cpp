/*
 * Connects the reward overlay to the scene, the command emitter and the network. Build has to run
 * before RegisterHandlers, because the handler keeps a copy of the weak handle as it stands at
 * registration. Each reward message is copied entry by entry into the manager, which is told to
 * show the rewards once the loop is done.
 */
#include "features/userrewards/userrewards_feature.h"

#include "features/userrewards/user_rewards_manager.h"
#include "net/network_listener.h"
#include "scene_services/general_popup_manager.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void UserRewardsFeature::Build(FeatureScene& scene) {
    _manager = userrewards_layout::BuildUserRewards(scene.root, scene.deck, scene.gallery);
}

void UserRewardsFeature::Construct(const FeatureContext& context) {
    auto* manager = _manager.get();
    if (!manager || !context.emitter) return;
    manager->_generalPopupManager = context.generalPopupManager;
    manager->Construct(*context.emitter);
}

void UserRewardsFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                          const FeatureContext&) {
    listener.On<MessageTag::UserRewardsData>(
        [m = _manager](const NetworkMessage::UserRewardsData& data) {
            auto* manager = m.get();
            if (!manager) return;
            // The list, its entries and their strings may be absent: without a list ShowRewards
            // still runs, a null entry is skipped, and a missing string becomes an empty one.
            if (const auto* rewards = data.Rewards()) {
                for (const NetworkMessage::UserReward* entry : *rewards) {
                    if (!entry) continue;
                    UserReward value;
                    value.id = entry->Id();
                    value.quantity = entry->Amount();
                    value.detail = entry->Detail() ? entry->Detail()->str() : std::string();
                    value.itemName = entry->ItemName() ? entry->ItemName()->str() : std::string();
                    value.someId = entry->SomeId();
                    manager->AddUserReward(value);
                }
            }
            manager->ShowRewards();
        });
}

}  // namespace Trelvani
