#pragma once
// The io-thread half of WebsocketClient (internal to net/): one connection's steps - resolve,
// connect, TLS handshake, WebSocket handshake, then the read loop and the write queue - run as
// Beast completions on the client's io context. Everything the owner's thread must hear (open,
// error, close, whole messages) goes into a NoticeQueue; the session itself calls no callback.
//
// Failures are named by the step that failed. While opening (resolve, connect, ssl_handshake,
// handshake) the owner hears an error "<step>: <reason>" and then close 1006. Once open, a
// broken read, write or closing handshake is a close (1006, or the peer's status) and no error;
// the step and its reason are written to the log.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/websocket_url.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}  // namespace ssl
}  // namespace boost::asio

namespace Trelvani::Networking {

struct Notice {
    enum Kind { Open, Error, Close, Message } kind;
    std::string text;
    uint16_t code = 0;
    std::vector<uint8_t> data;
};

// Filled on the io thread, drained on the owner's thread; the only structure the two share.
class NoticeQueue {
public:
    void Push(Notice notice) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(notice));
    }
    // Swaps the queued notices into `batch` (expected empty), so both vectors keep their
    // capacity. False when nothing was queued.
    bool TakeAll(std::vector<Notice>& batch) {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        batch.swap(queue_);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<Notice> queue_;
};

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
                                                       NoticeQueue& notices);

}  // namespace Trelvani::Networking
