#pragma once
// The io-thread half of WebsocketClient (internal to net/): one connection's steps - resolve,
// connect, TLS handshake, HTTP upgrade, then the read loop and the write queue - run as asio
// completions on the client's io context. After the upgrade the session reads the socket in large
// chunks and parses the frames itself (websocket_frames.h): one completion and one queue lock per
// chunk, however many frames it holds. Everything the owner's thread must hear (open, error,
// close, whole messages) goes into the ReceiveQueue; the session itself calls no callback.
//
// Failures are named by the step that failed. While opening (resolve, connect, ssl_handshake,
// handshake) the owner hears an error "<step>: <reason>" and then close 1006. Once open, a
// broken read, write or closing handshake is a close (1006, or the peer's status) and no error;
// the step and its reason are written to the log. A peer that breaks the protocol or sends a
// message above kMaxMessageSize is sent a close frame (1002 or 1009) and the owner hears that
// close; the reason is logged as a warning.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/websocket_frames.h"
#include "net/websocket_url.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}  // namespace ssl
}  // namespace boost::asio

namespace Trelvani::Networking {

// One connection attempt and its life. Every member runs on the io thread (Start may also run
// before the thread does: it only queues the resolve).
class WebsocketSession {
public:
    virtual ~WebsocketSession() = default;
    virtual void Start() = 0;
    // Queued behind earlier messages; dropped unless open.
    virtual void Send(std::vector<uint8_t> bytes) = 0;
    // Open: the closing handshake with `code`; opening: abandons it and reports close `code`.
    virtual void Close(uint16_t code) = 0;
    // Close(code), and if the closing handshake has not ended after `wait`, cuts the socket.
    virtual void CloseWithin(uint16_t code, std::chrono::steady_clock::duration wait) = 0;
    // True once the close notice is queued; nothing more happens on this session then.
    virtual bool Finished() const = 0;
};

// A plain (ws) or TLS (wss, `tls` required) session for `url`. The references must outlive it.
std::unique_ptr<WebsocketSession> MakeWebsocketSession(boost::asio::io_context& ioc,
                                                       const WebsocketUrl& url,
                                                       boost::asio::ssl::context* tls,
                                                       ReceiveQueue& queue);

}  // namespace Trelvani::Networking
