/*
 * Copies the counters of a received FlatBuffers frame into the user model, one AddUserItem call
 * per field, so listeners are notified field by field.
 */
#include "player/player_game_data_fetched_message.h"

#include "engine/log.h"
#include "net/websocket_manager.h"
#include "player/user_item_keys.h"
#include "schema/network_message_generated.h"

namespace Trelvani::Networking {

void PlayerGameDataFetchedMessage::Execute(ByteBuffer byteBuffer) {
    if (FrameLogging()) engine::log::Info("player game data changed!");
    // `data` points into byteBuffer and copies nothing, so it must not outlive the buffer.
    const auto* data = flatbuffers::GetRoot<NetworkMessage::PlayerGameData>(byteBuffer.data());
    if (!_userModel) return;
    _userModel->AddUserItem(UserItemKey::Coin, data->Coin());
    // Energy goes before MaxEnergy, so energy listeners still see the previous maximum.
    _userModel->AddUserItem(UserItemKey::Energy, data->Energy());
    _userModel->AddUserItem(UserItemKey::MaxEnergy, data->MaxEnergy());
    _userModel->AddUserItem(UserItemKey::Shield, data->Shield());
    _userModel->AddUserItem(UserItemKey::Video, data->VideoCount());
    _userModel->AddUserItem(UserItemKey::Hammer, data->Hammer());
    _userModel->AddUserItem(UserItemKey::ActivityPoin, data->ActivityPoin());
}

}  // namespace Trelvani::Networking
