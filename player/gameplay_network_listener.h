#pragma once
// The game scene's dispatcher. It registers the handlers whose targets exist; each feature adds
// its own registration here as it lands, in the scene's registration order.
#include "net/network_listener.h"
#include "player/user_model.h"

namespace Trelvani::Networking {

class GameplayNetworkListener final : public NetworkListener {
public:
    GameplayNetworkListener(WebsocketManager* websocketManager, UserModel* userModel);
};

}  // namespace Trelvani::Networking
