/*
 * Decodes a GlobalReward FlatBuffer and passes its amount, detail and item name to the reward
 * panel as strings.
 */
#include "features/rewards/global_reward_message.h"

#include "engine/log.h"
#include "features/rewards/general_reward_manager.h"
#include "schema/network_message_generated.h"
#include "ui/int_extensions.h"

namespace Trelvani::Networking {

void GlobalRewardMessage::Execute(ByteBuffer byteBuffer) {
    engine::log::Info("global reward!");
    const auto* reward = flatbuffers::GetRoot<NetworkMessage::GlobalReward>(byteBuffer.data());
    const std::string badgeStr = IntExtensions::ToIntegerString(reward->Amount(), false, "");
    // FlatBuffers returns a null pointer for a string field that was not written, so empty text
    // takes its place here and for the item name.
    const std::string detail = reward->Detail() ? reward->Detail()->str() : std::string();
    const std::string itemName = reward->ItemName() ? reward->ItemName()->str() : std::string();
    if (_generalRewardManager) _generalRewardManager->ShowReward(badgeStr, detail, itemName);
}

}  // namespace Trelvani::Networking
