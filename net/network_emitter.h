#pragma once
// The sending handle every feature manager holds.
#include "net/websocket_manager.h"

namespace Trelvani::Networking {

class NetworkEmitter {
public:
    explicit NetworkEmitter(WebsocketManager* webSocketManager) : _webSocketManager(webSocketManager) {}

    template <IClientCommand C>
    void SendClientCommand(const C& command) const {
        if (_webSocketManager) _webSocketManager->SendClientCommand(command);
    }
    bool IsWebsocketAuthed() const { return _webSocketManager && _webSocketManager->IsConnectionAuthed(); }

private:
    WebsocketManager* _webSocketManager;
};

}  // namespace Trelvani::Networking
