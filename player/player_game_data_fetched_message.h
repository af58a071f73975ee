#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "player/user_model.h"
#include "schema/network_message_generated.h"

namespace Trelvani::Networking {

// Tag 4: the player's counters; each field overwrites one user item. Registered as
// `listener.On<MessageTag::PlayerGameData>(PlayerGameDataHandler(&userModel))`.
class PlayerGameDataHandler {
public:
    explicit PlayerGameDataHandler(UserModel* userModel) : _userModel(userModel) {}
    void operator()(const NetworkMessage::PlayerGameData& data);

private:
    // Sets one counter: through the item held from an earlier frame, else by its key (which
    // creates it, as the first frame does for the unseeded keys), keeping the item for later.
    void Set(std::size_t index, std::int32_t quantity);

    UserModel* _userModel;
    // The model's items of the seven keys in the order the frame writes them, resolved once;
    // the model keeps its items for its whole life, so the addresses stay valid.
    std::array<UserItem*, 7> _items{};
};

}  // namespace Trelvani::Networking
