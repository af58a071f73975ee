#pragma once
// Carries the game scene's WebSocket connection: owns the WebsocketManager, delivers what it
// received once per frame, and closes the connection when the scene ends.
#include "engine/component.h"
#include "net/websocket_manager.h"

namespace Trelvani {

class WebsocketManagerHost : public engine::Component {
    NARVO_COMPONENT(WebsocketManagerHost)
public:
    Networking::WebsocketManager& Manager() { return _manager; }
    void Update(float dt) override;

private:
    Networking::WebsocketManager _manager;
};

}  // namespace Trelvani
