#pragma once
#include "net/network_listener.h"

namespace Trelvani::Networking {

// Tag 3: the back end confirmed the signed-in connection; the frame's arrival is the signal.
class WebsocketAuthedMessage final : public IServerMessage {
public:
    explicit WebsocketAuthedMessage(WebsocketManager* websocketManager)
        : _websocketManager(websocketManager) {}
    void Execute(ByteBuffer byteBuffer) override;

private:
    WebsocketManager* _websocketManager;
};

}  // namespace Trelvani::Networking
