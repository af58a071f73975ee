/*
 * Builds the reward panel and feeds it from GlobalReward frames: the handler turns the amount into
 * badge text, and ShowReward fills and opens the panel. Build must run before RegisterHandlers,
 * because the handler copies the weak pointer that Build stores.
 */
#include "features/rewards/rewards_feature.h"

#include "engine/base/log.h"
#include "features/rewards/general_reward_manager.h"
#include "net/network_listener.h"
#include "ui/int_extensions.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void RewardsFeature::Build(FeatureScene& scene) {
    _generalReward = rewards_layout::BuildGeneralReward(scene.root, scene.gallery);
}

void RewardsFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                      const FeatureContext&) {
    listener.On<MessageTag::GlobalReward>([manager = _generalReward](
                                              const NetworkMessage::GlobalReward& reward) {
        engine::log::Info("global reward!");
        const std::string badgeStr = IntExtensions::ToIntegerString(reward.Amount(), false, "");
        // FlatBuffers gives null for an absent string, so missing texts become empty.
        const std::string detail = reward.Detail() ? reward.Detail()->str() : std::string();
        const std::string itemName = reward.ItemName() ? reward.ItemName()->str() : std::string();
        if (auto* m = manager.get()) m->ShowReward(badgeStr, detail, itemName);
    });
}

}  // namespace Trelvani
