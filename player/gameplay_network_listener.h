#pragma once
// The game scene's dispatcher. It registers the connection's own tag (the authentication) and
// the player's counters; every other tag is registered by its feature, one On<Tag> line each.
#include "net/network_listener.h"
#include "player/user_model.h"

namespace Trelvani::Networking {

class GameplayNetworkListener final : public NetworkListener {
public:
    GameplayNetworkListener(WebsocketManager* websocketManager, UserModel* userModel);
};

}  // namespace Trelvani::Networking
