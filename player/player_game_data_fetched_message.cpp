#include "player/player_game_data_fetched_message.h"

#include "engine/log.h"
#include "net/websocket_manager.h"
#include "schema/network_message_generated.h"

namespace Trelvani::Networking {

void PlayerGameDataFetchedMessage::Execute(ByteBuffer byteBuffer) {
    if (FrameLogging()) engine::log::Info("player game data changed!");
    const auto* data = flatbuffers::GetRoot<NetworkMessage::PlayerGameData>(byteBuffer.data());
    if (!_userModel) return;
    _userModel->AddUserItem("coin", data->Coin());
    _userModel->AddUserItem("energy", data->Energy());
    _userModel->AddUserItem("maxEnergy", data->MaxEnergy());
    _userModel->AddUserItem("shield", data->Shield());
    _userModel->AddUserItem("video", data->VideoCount());
    _userModel->AddUserItem("hammer", data->Hammer());
    _userModel->AddUserItem("activityPoin", data->ActivityPoin());
}

}  // namespace Trelvani::Networking
