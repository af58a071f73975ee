#pragma once
// One port for everything: REST (POST, JSON), public avatars (GET /avatars/<username>) and the
// WebSocket at /ws. Boost.Beast on a small io thread pool, one strand per connection.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <string>

#include "server/rest_api.h"
#include "server/storage_context.h"

namespace narvo::server {

inline constexpr size_t kMaxMessageBytes = 1024 * 1024;
// The avatar upload carries up to 1 MiB of picture plus the form's own lines.
inline constexpr size_t kMaxAvatarRequestBytes = kMaxMessageBytes + 64 * 1024;

struct NetShared {
    Storage& storage;
    RestApi& rest;
    boost::asio::thread_pool& blocking;
    std::string fallbackHost;  // "127.0.0.1:8088": for avatar addresses when Host is unusable
};

class NetServer {
public:
    NetServer(boost::asio::io_context& ioc, NetShared shared);
    ~NetServer();
    // Binds and listens; returns the bound endpoint (port 0 picks a free port).
    boost::asio::ip::tcp::endpoint Listen(const boost::asio::ip::tcp::endpoint& at);
    void Start();
    void Stop();
    NetShared& Shared() { return shared_; }

private:
    void Accept();

    boost::asio::io_context& ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    NetShared shared_;
};

}  // namespace narvo::server
