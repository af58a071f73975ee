// Fuzz target: one received WebSocket message through the channel's receive path: RPC answers
// (tag 0) and the game scene's dispatcher with every registered handler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/websocket_manager.h"
#include "player/gameplay_network_listener.h"

namespace {
struct Channel {
    Trelvani::Networking::WebsocketManager manager;
    Trelvani::UserModel model;
    Trelvani::Networking::GameplayNetworkListener listener{&manager, &model};
    Trelvani::Networking::RpcResult pending =
        manager.SendRpcAsync(Trelvani::Networking::SpecBattlegroundRpc{"r1"});
    Channel() { listener.StartListening(); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Channel* channel = new Channel;  // lives for the whole run
    channel->manager.HandleMessage(std::vector<uint8_t>(data, data + size));
    return 0;
}
