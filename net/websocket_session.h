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
// message above kMaxMessageSize, or text that is not UTF-8, is sent a close frame (1002, 1009 or
// 1007) and the owner hears that close; the reason is logged as a warning.
//
// Closing: whoever starts it, the session sends its close frame after the messages queued before
// it (when the peer's close or a fault ends the reading, the owner first handles the messages
// that came before it, and its answers to them go out first; it has 250 ms for that), keeps reading
// until the peer's close frame and the peer's end of the TCP connection, and only then closes the
// socket; when that has not happened within 2 s of its close frame it closes anyway (the owner
// hears 1006 when no close frame came back). A connection that stays silent is pinged, and cut
// (1006) when nothing answers (WebsocketClientOptions). One pong at most waits to be written (the
// latest ping's), and the messages waiting to be written are bounded (kSendQueueBound): a peer that
// reads nothing is cut instead of growing the client's memory. An upgrade answer that names an
// extension or a subprotocol fails the opening (none is asked for).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/websocket_client.h"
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
    virtual void Send(Opcode opcode, std::vector<uint8_t> bytes) = 0;
    // Open: the closing handshake with `code`; opening: abandons it and reports close `code`.
    virtual void Close(uint16_t code) = 0;
    // Close(code), and if the closing handshake has not ended after `wait`, cuts the socket.
    virtual void CloseWithin(uint16_t code, std::chrono::steady_clock::duration wait) = 0;
    // The owner's thread has handled every message that came before the peer's close or a
    // protocol fault (and what it sent in answer is queued): our close frame may follow.
    virtual void OwnerCaughtUp() = 0;
    // True once the close notice is queued; nothing more happens on this session then.
    virtual bool Finished() const = 0;
};

// A plain (ws) or TLS (wss, `tls` required) session for `url`. The references must outlive it.
std::unique_ptr<WebsocketSession> MakeWebsocketSession(boost::asio::io_context& ioc,
                                                       const WebsocketUrl& url,
                                                       boost::asio::ssl::context* tls,
                                                       ReceiveQueue& queue,
                                                       const WebsocketClientOptions& options);

}  // namespace Trelvani::Networking
