#pragma once
// The WebSocket client under WebsocketManager: Boost.Beast over one io thread that owns the
// socket (plain TCP for ws://, OpenSSL for wss:// with a verified chain, host-name check and SNI).
// The io thread reads the socket in chunks and parses the frames itself; whole received messages
// and the open/error/close notices are queued in batches (one lock per chunk, bounded: beyond
// kReceiveQueueBound the io thread stops reading until the owner drains). The owner drains the
// queue on its own thread with Pump(), so no callback ever runs on the io thread or synchronously
// inside Connect/Close. The connection's steps live in websocket_session.h; an
// error names the step that failed ("connect: Connection refused").
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/websocket_url.h"

namespace Trelvani::Networking {

// RFC 6455 close status; 0 means "not set".
enum class WebSocketCloseCode : uint16_t {
    NotSet = 0,
    Normal = 1000,
    Away = 1001,
    ProtocolError = 1002,
    UnsupportedData = 1003,
    Undefined = 1004,
    NoStatus = 1005,
    Abnormal = 1006,
    InvalidData = 1007,
    PolicyViolation = 1008,
    TooBig = 1009,
    MandatoryExtension = 1010,
    ServerError = 1011,
    TlsHandshakeFailure = 1015,
};

enum class WebSocketState { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

// The kind of a data message: text (UTF-8, checked on receipt) or binary.
enum class MessageType : uint8_t { Text = 1, Binary = 2 };

struct WebsocketClientOptions {
    std::string caFile;  // extra trusted CA certificates (PEM) for wss; empty: system store only
    // Liveness: after this long without receiving anything the client sends a ping, and when
    // nothing at all arrives within pongTimeout after it, the connection counts as cut (close
    // 1006). Zero turns the pings off.
    std::chrono::milliseconds pingInterval{15000};
    std::chrono::milliseconds pongTimeout{10000};
};

class WebsocketClient {
public:
    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void(const std::string&)> onError;
        std::function<void(uint16_t)> onClose;
        std::function<void(MessageType, std::vector<uint8_t>&&)> onMessage;
    };

    WebsocketClient(std::string url, WebsocketClientOptions options = {});
    // Closes like Close(1000) when open, waits a short bounded time for the closing handshake,
    // and delivers no further callbacks.
    ~WebsocketClient();
    WebsocketClient(const WebsocketClient&) = delete;
    WebsocketClient& operator=(const WebsocketClient&) = delete;

    void SetCallbacks(Callbacks callbacks);
    // When set, takes every message instead of onMessage, as a view into the delivered batch
    // that is valid during the call only (no copy, no allocation per message).
    void SetFrameHandler(std::function<void(MessageType, std::span<const uint8_t>)> onFrame);

    // Starts opening on the io thread and returns at once. Only the first call has an effect.
    void Connect();
    // Sends one message of `type`; silently dropped unless the connection is open. Messages leave
    // in call order, one at a time. Text is sent as it is given (the caller's UTF-8).
    void Send(MessageType type, std::vector<uint8_t> bytes);
    // Open: sends a close frame with this status; connecting: abandons the opening. The close
    // callback follows through Pump(), at the latest about 2 s later (when the peer does not
    // answer). Nothing happens when already closing or closed.
    void Close(uint16_t code = 1000);

    // The state as the owner's thread has seen it through Pump (Connecting from Connect on).
    WebSocketState State() const { return state_; }

    // Delivers every queued notice and message in arrival order on the calling thread. Returns
    // the number delivered.
    std::size_t Pump();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
    Callbacks callbacks_;
    std::function<void(MessageType, std::span<const uint8_t>)> onFrame_;
    WebSocketState state_ = WebSocketState::Closed;
    bool started_ = false;
};

}  // namespace Trelvani::Networking
