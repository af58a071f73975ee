#pragma once
// The game scene's one WebSocket connection to the back end. Connect opens it with the player's
// user name and session token in the address; every received frame is handed to the RPC answer
// handling (tag 0) or raised as OnMessage (any other tag). All five events are raised by the
// per-frame pump on the main thread, never inside Connect or Disconnect. It never reconnects by
// itself.
//
// A component of the game scene: its Update is the per-frame pump, and when it is destroyed (the
// scene ends) an existing connection is closed like Disconnect, without waiting and without
// events. Outside a node (tools, the fuzzer) Pump() may be called directly.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "net/client_commands.h"
#include "net/rpc_result.h"
#include "net/websocket_client.h"

namespace Trelvani::Networking {

// The per-frame info lines ("Message received", "MessageTag", "trimmerd length") are on by
// default; a throughput measurement may turn them off. Warnings and errors are always written.
void SetFrameLogging(bool enabled);
bool FrameLogging();

class WebsocketManager : public engine::Component {
    NARVO_COMPONENT(WebsocketManager)
public:
    WebsocketManager();
    ~WebsocketManager() override;  // closes an existing connection like Disconnect
    WebsocketManager(const WebsocketManager&) = delete;
    WebsocketManager& operator=(const WebsocketManager&) = delete;

    // A server frame with a non-zero tag, whole (tag included): a view of the received bytes
    // themselves, valid during the call (a handler that keeps the frame copies it). The frame
    // starts 4 bytes before an 8-byte boundary, so the table after the tag is aligned.
    engine::Event<std::span<const uint8_t>> OnMessage;
    engine::Event<> OnOpen;
    engine::Event<WebSocketCloseCode> OnClose;
    engine::Event<const std::string&> OnError;
    engine::Event<> OnWebsocketAuthed;

    // Scene-set: the WebSocket address (MainConfig.WSUrl) and an optional extra CA file (PEM)
    // that wss connections trust besides the system store.
    std::string _wsUrl;
    std::string _caFile;
    // Scene-set: how long the connection may stay silent before it is pinged, and how long a
    // ping may go unanswered before the connection counts as cut (close 1006); zero turns the
    // pings off.
    std::chrono::milliseconds _pingInterval{15000};
    std::chrono::milliseconds _pongTimeout{10000};

    // Opens the connection and returns at once. An empty argument keeps the stored value. A
    // connection that exists is closed first (without events).
    void Connect(std::string_view username, std::string_view token);
    // Starts closing with status 1000; OnClose follows from the pump.
    void Disconnect();
    // Whether the current connection's close was asked for on this side (Disconnect): a close
    // that OnClose reports without it was the peer's doing or a cut.
    bool CloseRequested() const { return _closeRequested; }

    void TriggerConnectionAuthed();
    bool IsConnectionAuthed() const { return _connectionAuthed; }
    Trelvani::Networking::WebSocketState WebSocketState() const;

    // Sends the command if the connection is open; dropped silently otherwise.
    template <IClientCommand C>
    void SendClientCommand(const C& command) {
        if (WebSocketState() != Networking::WebSocketState::Open) return;
        SendText(EncodeClientCommand(command));
    }

    // Sends an RPC request (whatever the state) and returns its pending result, completed by the
    // tag-0 answer that names its id; the answer removes it from the pending ones. When the
    // connection closes first (any close: by either side, a broken or a failed opening, a
    // replacing Connect, the end of the manager), every pending result fails (RpcResult::
    // kConnectionClosed); one sent on a connection that has closed already fails at once. One sent
    // before any connection exists stays pending until an answer reaches HandleMessage or a
    // connection closes.
    template <IRpcMessage R>
    RpcResult SendRpcAsync(const R& request) {
        return SendRpcText(request.Cid(), EncodeData(request));
    }
    // Requests waiting for their answer.
    std::size_t PendingRpcCount() const { return _responders.size(); }

    // {"t":"battleground","roomId":..,"cid":..,"data":<dataJson as text>}
    void SendBattlegroundMessage(std::string_view roomId, std::string_view cid,
                                 std::string_view dataJson);
    // The byte 0x02 followed by `bytes`, as one binary message.
    void SendMessage(std::span<const uint8_t> bytes);

    // The per-frame pump: delivers what the io thread received since the last frame.
    void Update(float deltaTime) override;
    void OnDestroy() override;
    // The pump itself (Update calls it); Update() is the same without a frame time.
    void Pump();
    void Update() { Pump(); }

    // Receive path of one whole message (also used by tests and the fuzzer).
    void HandleMessage(std::vector<uint8_t>&& bytes);
    // The same over a view of the message (the pump's path: valid during the call only).
    void HandleFrame(std::span<const uint8_t> bytes);

private:
    void SendText(const std::string& text);
    RpcResult SendRpcText(std::string_view cid, std::string_view dataJson);
    void HandleRpcAnswer(std::span<const uint8_t> bytes);
    void DropConnection();
    void FailPendingRpcs();

    std::unique_ptr<WebsocketClient> _websocket;
    std::vector<std::unique_ptr<WebsocketClient>> _retired;  // replaced during a pump
    bool _pumping = false;
    std::string _username;
    std::string _token;
    bool _connectionAuthed = false;
    bool _closeRequested = false;
    int32_t _messageIdCounter = 1;
    std::map<int32_t, RpcResult> _responders;
};

}  // namespace Trelvani::Networking
