/*
 * Writes the seven counters of a player-data frame into the user model. The call operator passes
 * each field to Set with a fixed index, which selects both the key in kKeys and the slot in
 * _items, so the three must keep one order. The first frame fills the slots by key and later ones
 * write through them.
 */
#include "player/player_game_data_fetched_message.h"

#include "engine/base/log.h"
#include "net/websocket_manager.h"
#include "player/user_item_keys.h"

namespace Trelvani::Networking {

namespace {
constexpr const char* kKeys[] = {
    UserItemKey::Coin,  UserItemKey::Energy, UserItemKey::MaxEnergy,   UserItemKey::Shield,
    UserItemKey::Video, UserItemKey::Hammer, UserItemKey::ActivityPoin};
}  // namespace

void PlayerGameDataHandler::Set(std::size_t index, std::int32_t quantity) {
    if (UserItem* item = _items[index]) return _userModel->AddUserItem(*item, quantity);
    _userModel->AddUserItem(kKeys[index], quantity);
    // Looked up after the add, which creates a missing key, so the slot is filled from now on.
    _userModel->TryGetUserItem(kKeys[index], _items[index]);
}

void PlayerGameDataHandler::operator()(const NetworkMessage::PlayerGameData& frame) {
    if (FrameLogging()) engine::log::Info("player game data changed!");
    if (!_userModel) return;
    const auto* data = &frame;
    // One batch: every OnUserItemChanged as each item is written, then one OnUserItemsChanged
    // with the seven bits for the displays.
    _userModel->ChangeTogether([&] {
        Set(0, data->Coin());
        Set(1, data->Energy());
        Set(2, data->MaxEnergy());
        Set(3, data->Shield());
        Set(4, data->VideoCount());
        Set(5, data->Hammer());
        Set(6, data->ActivityPoin());
    });
}

}  // namespace Trelvani::Networking
