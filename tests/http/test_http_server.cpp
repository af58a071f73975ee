/*
 * Runs a small HTTP server for tests on one background thread. The constructor binds, queues the
 * first accept and starts the thread. Each connection then gets a Session that reads one request,
 * has Answer record it and find a handler, writes the reply and closes the sending side. Handlers
 * run on the server thread while Route and Requests can be called from another, so the routes and
 * the recorded requests are guarded by one mutex.
 */
#include "tests/http/test_http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cctype>

namespace narvo_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Ignores ASCII case, as HTTP header names require. The cast to unsigned char matters because
// tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

bool TestHttpServer::Request::HasHeader(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (SameName(n, name)) return true;
    return false;
}

// A repeated header gives its first value. A missing header and an empty one look the same here;
// HasHeader tells them apart.
std::string TestHttpServer::Request::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (SameName(n, name)) return v;
    return {};
}

struct TestHttpServer::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    mutable std::mutex mutex;
    std::map<std::string, Handler> routes;
    std::vector<Request> requests;

    void Accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            std::make_shared<Session>(this, std::move(socket))->Read();
            // One async_accept takes one connection, so the next is queued here. Read only starts
            // an asynchronous operation and does not hold this up.
            Accept();
        });
    }

    // Records the request even when no route matches. The handler is copied out and called after
    // the lock is released, so it may itself call Route or Requests without a deadlock.
    Reply Answer(const Request& r) {
        Handler h;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(r);
            // The query is cut off for the lookup: /a?x=1 finds the route /a. Without a question
            // mark find gives npos and substr keeps the whole target.
            std::string path = r.target.substr(0, r.target.find('?'));
            auto it = routes.find(path);
            if (it != routes.end()) h = it->second;
        }
        if (!h) return Reply{404, "text/plain", ""};
        return h(r);
    }

    struct Session : std::enable_shared_from_this<Session> {
        Session(Impl* impl, tcp::socket s) : impl(impl), socket(std::move(s)) {}
        Impl* impl;
        tcp::socket socket;
        beast::flat_buffer buffer;
        bhttp::request<bhttp::string_body> req;
        bhttp::response<bhttp::string_body> res;

        void Read() {
            // The callback's shared pointer keeps the socket, buffer and request alive until the
            // read ends; Accept holds on to no session.
            auto self = shared_from_this();
            bhttp::async_read(socket, buffer, req, [self](beast::error_code ec, std::size_t) {
                if (ec) return;
                self->Handle();
            });
        }
        void Handle() {
            Request r;
            r.method = std::string(req.method_string());
            r.target = std::string(req.target());
            r.body = req.body();
            for (const auto& f : req) r.headers.emplace_back(f.name_string(), f.value());
            Reply reply = impl->Answer(r);
            res.version(11);
            res.result(static_cast<unsigned>(reply.status));
            res.set(bhttp::field::content_type, reply.contentType);
            res.body() = reply.body;
            res.keep_alive(false);
            // Must follow the body assignment, because it derives Content-Length from the body.
            res.prepare_payload();
            auto self = shared_from_this();
            bhttp::async_write(socket, res, [self](beast::error_code, std::size_t) {
                beast::error_code ignored;
                self->socket.shutdown(tcp::socket::shutdown_send, ignored);
            });
        }
    };
};

TestHttpServer::TestHttpServer() : impl_(std::make_unique<Impl>()) {
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    port_ = impl_->acceptor.local_endpoint().port();
    // Queued before the thread starts, since run returns at once when the context has no work.
    impl_->Accept();
    thread_ = std::thread([this] { impl_->io.run(); });
}

TestHttpServer::~TestHttpServer() {
    // Stop has to precede join: the pending accept would otherwise keep run going and join would
    // never return.
    impl_->io.stop();
    thread_.join();
}

void TestHttpServer::Route(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
}

std::string TestHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<TestHttpServer::Request> TestHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

std::string UnusedLoopbackUrl(std::string_view path) {
    asio::io_context io;
    tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    unsigned short port = a.local_endpoint().port();
    a.close();
    return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

}  // namespace narvo_test
