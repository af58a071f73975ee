#pragma once
// One port for everything: REST (POST, JSON), public avatars (GET /avatars/<username>) and the
// WebSocket at /ws. Boost.Beast on a small io thread pool, one strand per connection.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <string>

#include <atomic>
#include <functional>
#include <vector>

#include "server/live_sockets.h"
#include "server/rate_limit.h"
#include "server/rest_api.h"
#include "server/storage_context.h"

namespace narvo::server {

inline constexpr size_t kMaxMessageBytes = 1024 * 1024;
// The avatar upload carries up to 1 MiB of picture plus the form's own lines.
inline constexpr size_t kMaxAvatarRequestBytes = kMaxMessageBytes + 64 * 1024;
// The request line and header fields together.
inline constexpr size_t kMaxHeaderBytes = 16 * 1024;

struct NetShared {
    Storage& storage;
    RestApi& rest;
    boost::asio::thread_pool& blocking;
    std::string fallbackHost;  // "127.0.0.1:8088": for avatar addresses when Host is unusable
    // Logins and registrations (password hashing) run here, apart from the other requests;
    // null: on `blocking`.
    boost::asio::thread_pool* hashing = nullptr;
    // Avatar uploads (picture decoding and encoding) run here, apart from the other requests;
    // null: on `blocking`.
    boost::asio::thread_pool* avatars = nullptr;
    size_t avatarUploadsPerAccount = 2;
    size_t maxConnectionsPerAddress = 256;
    size_t maxConnections = 4096;
    // The last places of the connection table, kept for addresses with few connections.
    size_t reservedConnections = 512;
    size_t websocketsPerAccount = 4;
    // A connection that has not sent a whole request header within this time is closed.
    int idleSeconds = 30;
    // Peers whose connections begin with a PROXY protocol header: the client it names is the
    // connection's address for the limits and the log.
    std::vector<std::string> proxyProtocolFrom = {};
    std::shared_ptr<AccountConnections> accounts = nullptr;  // made by Start()
    std::shared_ptr<LiveSockets> sockets = nullptr;          // made by Start()
    // Where a command's pushes to other players go once it is committed; null: nowhere.
    std::function<void(const std::vector<PlayerPush>&)> push = nullptr;
    // Set by BeginDrain: /healthz answers 503 and new WebSockets are refused.
    std::shared_ptr<std::atomic<bool>> draining = nullptr;  // made by Start()
};

// Avatar uploads waiting for or in the avatar pool, in total. Beyond it, or beyond the account's
// own share, an upload is answered 429 at once.
inline constexpr size_t kMaxAvatarUploads = 32;
inline constexpr std::string_view kAvatarBusy =
    "unggahan avatar sebelumnya masih diproses, coba lagi sebentar lagi";

// Password hashing queued at once: per peer address and in total. Beyond them a login or
// registration is refused at once ("server sedang sibuk").
inline constexpr size_t kMaxHashingPerAddress = 4;
inline constexpr size_t kMaxHashing = 64;

class NetServer {
public:
    NetServer(boost::asio::io_context& ioc, NetShared shared);
    ~NetServer();
    // Binds and listens; returns the bound endpoint (port 0 picks a free port).
    boost::asio::ip::tcp::endpoint Listen(const boost::asio::ip::tcp::endpoint& at);
    void Start();
    // The start of a graceful stop: /healthz answers 503, new WebSockets are refused 503 and the
    // open ones close with 1001 (going away) once their commands are answered. The port stays
    // open until Stop().
    void BeginDrain();
    // Closes the port.
    void Stop();
    size_t OpenWebsockets() const { return shared_.sockets ? shared_.sockets->Count() : 0; }
    NetShared& Shared() { return shared_; }
    ConnectionLimits& Limits() { return *limits_; }
    ConnectionLimits& Hashing() { return hashing_; }
    ConnectionLimits& AvatarUploads() { return *avatarUploads_; }

private:
    void Accept();
    void Admit(boost::asio::ip::tcp::socket socket);
    // On the acceptor's strand: the connection counted under `peer` and served, `early` (bytes
    // that came after a PROXY header) read first.
    void AdmitFrom(boost::asio::ip::tcp::socket socket, std::string peer, std::string early);

    boost::asio::io_context& ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    NetShared shared_;
    std::unique_ptr<ConnectionLimits> limits_;
    ConnectionLimits hashing_{kMaxHashingPerAddress, kMaxHashing};
    std::unique_ptr<ConnectionLimits> avatarUploads_;  // by the account named in the request
    uint64_t refusedConnections_ = 0;                  // on the acceptor's strand
};

}  // namespace narvo::server
