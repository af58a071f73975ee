#pragma once
// The sending handle every feature manager holds, and the signed-in wait their first fetches run
// behind.
#include <functional>

#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "net/websocket_manager.h"

namespace Trelvani::Networking {

class NetworkEmitter {
public:
    NetworkEmitter() = default;
    // The manager is held weakly: once it is destroyed the emitter sends nothing and reads as not
    // signed in.
    explicit NetworkEmitter(WebsocketManager* webSocketManager)
        : _webSocketManager(webSocketManager) {}

    template <IClientCommand C>
    void SendClientCommand(const C& command) const {
        if (WebsocketManager* m = _webSocketManager.get()) m->SendClientCommand(command);
    }
    bool IsWebsocketAuthed() const {
        WebsocketManager* m = _webSocketManager.get();
        return m && m->IsConnectionAuthed();
    }

private:
    engine::Weak<WebsocketManager> _webSocketManager;
};

// The signed-in wait of the feature managers: checks emitter.IsWebsocketAuthed() once per frame
// (the first time when the routine starts) and on the first check that reads true runs
// `firstFetch` (which sends the manager's first commands) and ends. Start it on the manager:
//   StartRoutine(WaitConnectionAuthedIenum(_networkEmitter, [this] { ... }));
// so it stops with its owner.
engine::Routine WaitConnectionAuthedIenum(NetworkEmitter emitter, std::function<void()> firstFetch);

}  // namespace Trelvani::Networking
