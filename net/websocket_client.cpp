#include "net/websocket_client.h"

#include <chrono>
#include <deque>
#include <optional>
#include <type_traits>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace Trelvani::Networking {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(30);
// Capacity of a delivered batch kept for the next swap; a larger one (after a burst) is freed.
constexpr std::size_t kKeptBatchCapacity = 4096;
// How long destruction waits for the closing handshake before cutting the socket.
constexpr auto kCloseOnDestroyWait = std::chrono::seconds(2);

struct Notice {
    enum Kind { Open, Error, Close, Message } kind;
    std::string text;
    uint16_t code = 0;
    std::vector<uint8_t> data;
};

bool IsIpLiteral(const std::string& host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

}  // namespace

bool ParseWebsocketUrl(const std::string& url, WebsocketUrl& out) {
    std::string rest;
    if (url.rfind("ws://", 0) == 0) {
        out.secure = false;
        rest = url.substr(5);
    } else if (url.rfind("wss://", 0) == 0) {
        out.secure = true;
        rest = url.substr(6);
    } else {
        return false;
    }
    std::size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string target = end == std::string::npos ? std::string("/") : rest.substr(end);
    if (auto hash = target.find('#'); hash != std::string::npos) target.resize(hash);
    if (target.empty() || target[0] != '/') target.insert(target.begin(), '/');
    if (authority.find('@') != std::string::npos) return false;  // no user info in the address
    std::string host, port;
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            port = after.substr(1);
        }
    } else {
        std::size_t colon = authority.rfind(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (host.empty()) return false;
    if (port.empty()) port = out.secure ? "443" : "80";
    for (char c : port)
        if (c < '0' || c > '9') return false;
    if (port.size() > 5 || std::stoul(port) > 65535) return false;
    out.host = host;
    out.port = port;
    out.target = target;
    return true;
}

// ---------------------------------------------------------------------------------------------

class SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void Start() = 0;
    virtual void Send(std::vector<uint8_t> bytes) = 0;
    virtual void Close(uint16_t code) = 0;
    virtual void Abort() = 0;
    virtual bool Finished() const = 0;
};

struct WebsocketClient::Impl {
    WebsocketUrl url;
    bool urlValid = false;
    WebsocketClientOptions options;
    asio::io_context ioc{1};
    std::optional<ssl::context> tls;
    std::unique_ptr<SessionBase> session;  // touched on the io thread only once started
    std::thread thread;

    std::mutex mutex;
    std::vector<Notice> queue;
    // Owner's thread only: the batch being delivered; swapped with `queue` so both keep their
    // capacity and the io thread does not regrow an empty queue after every pump.
    std::vector<Notice> delivering;

    void Push(Notice n) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(n));
    }
};

namespace {

// The socket and resolver run on the io context's own executor type (no type-erased executor on
// every completion); the connect time-out is a timer of the session.
using Socket = asio::basic_stream_socket<tcp, asio::io_context::executor_type>;
using Resolver = asio::ip::basic_resolver<tcp, asio::io_context::executor_type>;

template <bool Secure>
class Session final : public SessionBase {
    using Next = std::conditional_t<Secure, ssl::stream<Socket>, Socket>;
    enum class Phase { Idle, Opening, Open, Closing, Done };

public:
    explicit Session(WebsocketClient::Impl& impl)
        : impl_(impl), resolver_(impl.ioc), ws_(MakeStream(impl)), closeTimer_(impl.ioc), connectTimer_(impl.ioc) {}

    void Start() override {
        phase_ = Phase::Opening;
        resolver_.async_resolve(impl_.url.host, impl_.url.port,
                                [this](beast::error_code ec, tcp::resolver::results_type results) {
                                    OnResolve(ec, std::move(results));
                                });
    }

    void Send(std::vector<uint8_t> bytes) override {
        if (phase_ != Phase::Open) return;
        outbox_.push_back(std::move(bytes));
        if (!writing_) DoWrite();
    }

    void Close(uint16_t code) override {
        if (phase_ == Phase::Open) {
            phase_ = Phase::Closing;
            closeCode_ = code;
            if (!writing_) DoClose();
        } else if (phase_ == Phase::Opening || phase_ == Phase::Idle) {
            // Abandon the opening; the owner asked for the close, so it hears its own code.
            Finish(code);
        }
    }

    void Abort() override { Finish(static_cast<uint16_t>(WebSocketCloseCode::Abnormal)); }

    bool Finished() const override { return phase_ == Phase::Done; }

    void ArmCloseDeadline(std::chrono::steady_clock::duration wait) {
        if (phase_ == Phase::Done) return;
        closeTimer_.expires_after(wait);
        closeTimer_.async_wait([this](beast::error_code ec) {
            if (!ec) Abort();
        });
    }

private:
    static websocket::stream<Next> MakeStream(WebsocketClient::Impl& impl) {
        if constexpr (Secure)
            return websocket::stream<Next>(impl.ioc, *impl.tls);
        else
            return websocket::stream<Next>(impl.ioc);
    }

    bool Stale() const { return phase_ == Phase::Done; }

    void Fail(const std::string& message) {
        if (Stale()) return;
        impl_.Push(Notice{Notice::Error, message, 0, {}});
        Finish(static_cast<uint16_t>(WebSocketCloseCode::Abnormal));
    }

    void Finish(uint16_t code) {
        if (Stale()) return;
        phase_ = Phase::Done;
        impl_.Push(Notice{Notice::Close, {}, code, {}});
        outbox_.clear();
        beast::error_code ignored;
        resolver_.cancel();
        closeTimer_.cancel();
        connectTimer_.cancel();
        auto& socket = beast::get_lowest_layer(ws_);
        if (socket.is_open()) {
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }
        // Nothing more runs on this connection's io context; leftover timers (the handshake
        // timeout of the stream) must not keep the thread alive.
        impl_.ioc.stop();
    }

    void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (Stale()) return;
        if (ec) return Fail(ec.message());
        // Covers the TCP connect and the TLS handshake; the upgrade has the stream's own timeout.
        connectTimer_.expires_after(kConnectTimeout);
        connectTimer_.async_wait([this](beast::error_code ec) {
            if (!ec && phase_ == Phase::Opening && !upgrading_) Fail("connection timed out");
        });
        asio::async_connect(beast::get_lowest_layer(ws_), results,
                            [this](beast::error_code ec, const tcp::endpoint&) { OnConnect(ec); });
    }

    void OnConnect(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return Fail(ec.message());
        if constexpr (Secure) {
            SSL* handle = ws_.next_layer().native_handle();
            const std::string& host = impl_.url.host;
            bool ip = IsIpLiteral(host);
            // SNI carries names only; an address literal is checked against the IP entries.
            if (!ip && !SSL_set_tlsext_host_name(handle, host.c_str()))
                return Fail("TLS: server name not set");
            X509_VERIFY_PARAM* param = SSL_get0_param(handle);
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            int ok = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                        : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
            if (!ok) return Fail("TLS: host name check not set");
            ws_.next_layer().async_handshake(ssl::stream_base::client,
                                             [this](beast::error_code ec) { OnTls(ec); });
        } else {
            StartUpgrade();
        }
    }

    void OnTls(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return Fail(ec.message());
        StartUpgrade();
    }

    void StartUpgrade() {
        upgrading_ = true;
        connectTimer_.cancel();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws_.binary(true);
        std::string hostHeader = impl_.url.host;
        if (hostHeader.find(':') != std::string::npos) hostHeader = "[" + hostHeader + "]";
        bool defaultPort = (impl_.url.secure && impl_.url.port == "443") ||
                           (!impl_.url.secure && impl_.url.port == "80");
        if (!defaultPort) hostHeader += ":" + impl_.url.port;
        ws_.async_handshake(hostHeader, impl_.url.target,
                            [this](beast::error_code ec) { OnUpgrade(ec); });
    }

    void OnUpgrade(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return Fail(ec.message());
        phase_ = Phase::Open;
        impl_.Push(Notice{Notice::Open, {}, 0, {}});
        DoRead();
    }

    void DoRead() {
        ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t n) { OnRead(ec, n); });
    }

    void OnRead(beast::error_code ec, std::size_t n) {
        if (Stale()) return;
        if (ec == websocket::error::closed) return Finish(PeerCode(closeCode_));
        if (ec) {
            // A read aborted by our own closing handshake is settled by the close completion.
            if (phase_ == Phase::Closing && closing_) return;
            return Finish(static_cast<uint16_t>(WebSocketCloseCode::Abnormal));
        }
        auto data = buffer_.data();
        const auto* p = static_cast<const uint8_t*>(data.data());
        impl_.Push(Notice{Notice::Message, {}, 0, std::vector<uint8_t>(p, p + n)});
        buffer_.consume(buffer_.size());
        DoRead();
    }

    void DoWrite() {
        writing_ = true;
        ws_.async_write(asio::buffer(outbox_.front()),
                        [this](beast::error_code ec, std::size_t) { OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        if (Stale()) return;
        if (ec) {
            // The read side reports the broken connection.
            outbox_.clear();
            if (phase_ == Phase::Closing) DoClose();
            return;
        }
        outbox_.pop_front();
        if (!outbox_.empty()) return DoWrite();
        if (phase_ == Phase::Closing) DoClose();
    }

    void DoClose() {
        if (closing_) return;
        closing_ = true;
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_)),
                        [this](beast::error_code ec) {
                            if (Stale()) return;
                            if (ec) return Finish(static_cast<uint16_t>(WebSocketCloseCode::Abnormal));
                            Finish(PeerCode(closeCode_));
                        });
    }

    // The status of the close frame the peer sent; a close frame without one means 1005.
    uint16_t PeerCode(uint16_t fallback) const {
        uint16_t code = static_cast<uint16_t>(ws_.reason().code);
        if (code != 0) return code;
        return fallback != 0 ? fallback : static_cast<uint16_t>(WebSocketCloseCode::NoStatus);
    }

    WebsocketClient::Impl& impl_;
    Resolver resolver_;
    websocket::stream<Next> ws_;
    asio::steady_timer closeTimer_;
    asio::steady_timer connectTimer_;
    bool upgrading_ = false;
    beast::flat_buffer buffer_;
    std::deque<std::vector<uint8_t>> outbox_;
    Phase phase_ = Phase::Idle;
    bool writing_ = false;
    bool closing_ = false;
    uint16_t closeCode_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

WebsocketClient::WebsocketClient(std::string url, WebsocketClientOptions options)
    : impl_(std::make_shared<Impl>()) {
    impl_->options = std::move(options);
    impl_->urlValid = ParseWebsocketUrl(url, impl_->url);
}

WebsocketClient::~WebsocketClient() {
    if (impl_->thread.joinable()) {
        asio::post(impl_->ioc, [impl = impl_.get()] {
            if (!impl->session || impl->session->Finished()) return;
            impl->session->Close(static_cast<uint16_t>(WebSocketCloseCode::Normal));
            if (impl->url.secure)
                static_cast<Session<true>*>(impl->session.get())->ArmCloseDeadline(kCloseOnDestroyWait);
            else
                static_cast<Session<false>*>(impl->session.get())->ArmCloseDeadline(kCloseOnDestroyWait);
        });
        impl_->thread.join();
    }
    impl_->session.reset();
}

void WebsocketClient::SetCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

void WebsocketClient::Connect() {
    if (started_) return;
    started_ = true;
    state_ = WebSocketState::Connecting;
    Impl& impl = *impl_;
    if (!impl.urlValid) {
        impl.Push(Notice{Notice::Error, "invalid WebSocket address", 0, {}});
        impl.Push(Notice{Notice::Close, {}, static_cast<uint16_t>(WebSocketCloseCode::Abnormal), {}});
        return;
    }
    if (impl.url.secure) {
        try {
            impl.tls.emplace(ssl::context::tls_client);
            impl.tls->set_default_verify_paths();
            if (!impl.options.caFile.empty()) impl.tls->load_verify_file(impl.options.caFile);
            impl.tls->set_verify_mode(ssl::verify_peer);
        } catch (const std::exception& e) {
            impl.Push(Notice{Notice::Error, std::string("TLS setup failed: ") + e.what(), 0, {}});
            impl.Push(Notice{Notice::Close, {}, static_cast<uint16_t>(WebSocketCloseCode::Abnormal), {}});
            return;
        }
        impl.session = std::make_unique<Session<true>>(impl);
    } else {
        impl.session = std::make_unique<Session<false>>(impl);
    }
    impl.session->Start();  // only queues the resolve; nothing runs before the thread does
    impl.thread = std::thread([&impl] {
        try {
            impl.ioc.run();
        } catch (const std::exception& e) {
            impl.Push(Notice{Notice::Error, e.what(), 0, {}});
            impl.Push(Notice{Notice::Close, {}, static_cast<uint16_t>(WebSocketCloseCode::Abnormal), {}});
        }
    });
}

void WebsocketClient::Send(std::vector<uint8_t> bytes) {
    if (!impl_->thread.joinable()) return;
    asio::post(impl_->ioc, [impl = impl_.get(), b = std::move(bytes)]() mutable {
        if (impl->session) impl->session->Send(std::move(b));
    });
}

void WebsocketClient::Close(uint16_t code) {
    if (state_ == WebSocketState::Closing || state_ == WebSocketState::Closed) return;
    state_ = WebSocketState::Closing;
    if (!impl_->thread.joinable()) return;
    asio::post(impl_->ioc, [impl = impl_.get(), code] {
        if (impl->session) impl->session->Close(code);
    });
}

std::size_t WebsocketClient::Pump() {
    std::vector<Notice>& batch = impl_->delivering;
    if (!batch.empty()) return 0;  // called again from inside a delivery
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->queue.empty()) return 0;
        batch.swap(impl_->queue);
    }
    struct ClearAfter {
        std::vector<Notice>& v;
        ~ClearAfter() {
            v.clear();
            if (v.capacity() > kKeptBatchCapacity) std::vector<Notice>().swap(v);  // after a burst
        }
    } clearAfter{batch};
    // The owner keeps this client alive for the whole delivery (a handler that reconnects retires
    // it until the pump has returned).
    const Callbacks& cb = callbacks_;
    std::size_t delivered = 0;
    for (auto& n : batch) {
        ++delivered;
        switch (n.kind) {
            case Notice::Open:
                if (state_ == WebSocketState::Connecting) state_ = WebSocketState::Open;
                if (cb.onOpen) cb.onOpen();
                break;
            case Notice::Error:
                if (cb.onError) cb.onError(n.text);
                break;
            case Notice::Close:
                state_ = WebSocketState::Closed;
                if (cb.onClose) cb.onClose(n.code);
                break;
            case Notice::Message:
                if (cb.onMessage) cb.onMessage(std::move(n.data));
                break;
        }
    }
    return delivered;
}

}  // namespace Trelvani::Networking
