/*
 * Drives one WebSocket connection, plain or TLS, as a chain of asynchronous steps: resolve,
 * connect, TLS handshake where needed, upgrade, then reading, writing and closing. A completion
 * starts the step that follows and pushes what the owner should hear into the notice queue. The
 * phase decides what Send and Close do, and Finish is the common end: it pushes the close notice
 * and stops the io context. The members have no lock, so once the context runs, calls must be made
 * on its thread.
 */
#include "net/websocket_session.h"

#include <deque>
#include <type_traits>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/log.h"
#include "net/websocket_client.h"

namespace Trelvani::Networking {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr auto kAbnormal = static_cast<uint16_t>(WebSocketCloseCode::Abnormal);

bool IsIpLiteral(const std::string& host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

// The socket and resolver run on the io context's own executor type (no type-erased executor on
// every completion); the connect time-out is a timer of the session.
using Socket = asio::basic_stream_socket<tcp, asio::io_context::executor_type>;
using Resolver = asio::ip::basic_resolver<tcp, asio::io_context::executor_type>;

// Secure picks the layer under the WebSocket stream at compile time. The completions capture this
// without owning it, so the session must stay alive while the io context runs them.
template <bool Secure>
class Session final : public WebsocketSession {
    using Next = std::conditional_t<Secure, ssl::stream<Socket>, Socket>;
    // Moves forward and may skip values: a failed opening goes from Opening straight to Done.
    enum class Phase { Idle, Opening, Open, Closing, Done };

public:
    Session(asio::io_context& ioc, const WebsocketUrl& url, ssl::context* tls, NoticeQueue& notices)
        : ioc_(ioc),
          url_(url),
          notices_(notices),
          resolver_(ioc),
          ws_(MakeStream(ioc, tls)),
          closeTimer_(ioc),
          connectTimer_(ioc) {}

    void Start() override {
        phase_ = Phase::Opening;
        step_ = "resolve";
        resolver_.async_resolve(url_.host, url_.port,
                                [this](beast::error_code ec, tcp::resolver::results_type results) {
                                    OnResolve(ec, std::move(results));
                                });
    }

    void Send(std::vector<uint8_t> bytes) override {
        if (phase_ != Phase::Open) return;
        outbox_.push_back(std::move(bytes));
        // The stream allows one write at a time. A message that arrives during a write waits in
        // the outbox, and OnWrite starts it.
        if (!writing_) DoWrite();
    }

    void Close(uint16_t code) override {
        if (phase_ == Phase::Open) {
            phase_ = Phase::Closing;
            closeCode_ = code;
            // While a write is under way the close is left to OnWrite, so messages accepted
            // earlier go out before the close frame.
            if (!writing_) DoClose();
        } else if (phase_ == Phase::Opening || phase_ == Phase::Idle) {
            // Abandon the opening; the owner asked for the close, so it hears its own code.
            Finish(code);
        }
    }

    void CloseWithin(uint16_t code, std::chrono::steady_clock::duration wait) override {
        Close(code);
        // Abandoning an opening finishes at once, and then there is nothing to time.
        if (phase_ == Phase::Done) return;
        closeTimer_.expires_after(wait);
        closeTimer_.async_wait([this](beast::error_code ec) {
            // Cancelling the timer gives an error code, so only a wait that really ran out cuts
            // the connection.
            if (!ec) Finish(kAbnormal);
        });
    }

    bool Finished() const override { return phase_ == Phase::Done; }

private:
    static websocket::stream<Next> MakeStream(asio::io_context& ioc, ssl::context* tls) {
        if constexpr (Secure)
            return websocket::stream<Next>(ioc, *tls);
        else
            return websocket::stream<Next>(ioc);
    }

    // Checked by the completions before they act: one that arrives after Finish must not push a
    // notice behind the close notice or start another step.
    bool Stale() const { return phase_ == Phase::Done; }

    // A step of the opening failed: the owner hears "<step>: <reason>", then close 1006.
    void FailOpening(const std::string& reason) {
        if (Stale()) return;
        notices_.Push(Notice{Notice::Error, std::string(step_) + ": " + reason, 0, {}});
        Finish(kAbnormal);
    }
    void FailOpening(beast::error_code ec) { FailOpening(ec.message()); }

    // A step of an open connection failed: logged; what follows is the caller's.
    static void LogFailure(beast::error_code ec, const char* step) {
        engine::log::Info("WebSocket {}: {}", step, ec.message());
    }

    void Finish(uint16_t code) {
        if (Stale()) return;
        // Set before the cleanup, so a second call returns at the check above and the owner gets a
        // single close notice.
        phase_ = Phase::Done;
        notices_.Push(Notice{Notice::Close, {}, code, {}});
        outbox_.clear();
        beast::error_code ignored;
        resolver_.cancel();
        closeTimer_.cancel();
        connectTimer_.cancel();
        auto& socket = beast::get_lowest_layer(ws_);
        // The socket is not open yet when the resolve failed or was abandoned. Errors from
        // shutdown and close are ignored because the result has already been reported.
        if (socket.is_open()) {
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }
        // Nothing more runs on this connection's io context; leftover timers (the handshake
        // timeout of the stream) must not keep the thread alive.
        ioc_.stop();
    }

    void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (Stale()) return;
        if (ec) return FailOpening(ec);
        step_ = "connect";
        // Covers the TCP connect and the TLS handshake; the upgrade has the stream's own timeout.
        connectTimer_.expires_after(kConnectTimeout);
        connectTimer_.async_wait([this](beast::error_code ec) {
            // An expiry already queued when the timer is cancelled still arrives without an error.
            // The upgrading_ test keeps it from failing an opening that has moved on to the
            // upgrade.
            if (!ec && phase_ == Phase::Opening && !upgrading_) FailOpening("connection timed out");
        });
        // Tries the resolved endpoints one after another until one accepts, so the timer above
        // covers all the attempts together.
        asio::async_connect(beast::get_lowest_layer(ws_), results,
                            [this](beast::error_code ec, const tcp::endpoint&) { OnConnect(ec); });
    }

    void OnConnect(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return FailOpening(ec);
        if constexpr (Secure) {
            step_ = "ssl_handshake";
            SSL* handle = ws_.next_layer().native_handle();
            const std::string& host = url_.host;
            bool ip = IsIpLiteral(host);
            // SNI carries names only; an address literal is checked against the IP entries.
            if (!ip && !SSL_set_tlsext_host_name(handle, host.c_str()))
                return FailOpening("server name not set");
            // The context's verification covers the certificate chain; this adds the check that
            // the certificate belongs to this host. It must be set before the handshake, which is
            // when the check takes place. The parameter object belongs to the SSL handle and is
            // not freed here.
            X509_VERIFY_PARAM* param = SSL_get0_param(handle);
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            int ok = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                        : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
            if (!ok) return FailOpening("host name check not set");
            ws_.next_layer().async_handshake(ssl::stream_base::client,
                                             [this](beast::error_code ec) { OnTls(ec); });
        } else {
            StartUpgrade();
        }
    }

    void OnTls(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return FailOpening(ec);
        StartUpgrade();
    }

    void StartUpgrade() {
        step_ = "handshake";
        // Set before the cancel, so an expiry that is already queued sees it.
        upgrading_ = true;
        connectTimer_.cancel();
        // Gives the stream its own handshake and idle timeouts, which take over from the timer
        // cancelled above.
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        // Applies to every message sent afterwards, so JSON text leaves as binary messages too.
        ws_.binary(true);
        std::string hostHeader = url_.host;
        // Brackets keep the colons of an IPv6 address apart from the port: host ::1 with port 8080
        // becomes [::1]:8080. A default port is left out, so a secure address on 443 sends the
        // bare host.
        if (hostHeader.find(':') != std::string::npos) hostHeader = "[" + hostHeader + "]";
        bool defaultPort =
            (url_.secure && url_.port == "443") || (!url_.secure && url_.port == "80");
        if (!defaultPort) hostHeader += ":" + url_.port;
        ws_.async_handshake(hostHeader, url_.target,
                            [this](beast::error_code ec) { OnUpgrade(ec); });
    }

    void OnUpgrade(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return FailOpening(ec);
        phase_ = Phase::Open;
        // Pushed before the first read starts, so the owner hears of the opening ahead of any
        // message.
        notices_.Push(Notice{Notice::Open, {}, 0, {}});
        DoRead();
    }

    void DoRead() {
        // Completes with one whole message, however many frames carried it. The next read starts
        // only from OnRead, so two never overlap.
        ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t n) { OnRead(ec, n); });
    }

    void OnRead(beast::error_code ec, std::size_t n) {
        if (Stale()) return;
        // The peer's close frame has been read, so its status is available to PeerCode.
        if (ec == websocket::error::closed) return Finish(PeerCode(closeCode_));
        if (ec) {
            // A read aborted by our own closing handshake is settled by the close completion.
            if (phase_ == Phase::Closing && closing_) return;
            LogFailure(ec, "read");
            return Finish(kAbnormal);
        }
        auto data = buffer_.data();
        const auto* p = static_cast<const uint8_t*>(data.data());
        // Copied out because the buffer is reused. Without the consume below, the next message
        // would be appended to this one.
        notices_.Push(Notice{Notice::Message, {}, 0, std::vector<uint8_t>(p, p + n)});
        buffer_.consume(buffer_.size());
        DoRead();
    }

    void DoWrite() {
        writing_ = true;
        // The buffer refers to the front message without copying it. Send may append meanwhile,
        // because push_back on a deque leaves existing elements in place.
        ws_.async_write(asio::buffer(outbox_.front()),
                        [this](beast::error_code ec, std::size_t) { OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        if (Stale()) return;
        if (ec) {
            // The read side reports the broken connection (with the peer's status if its close
            // frame is still to be read).
            LogFailure(ec, "write");
            // The remaining messages cannot leave after a failed write. A close that was waiting
            // for this write still has to be started.
            outbox_.clear();
            if (phase_ == Phase::Closing) DoClose();
            return;
        }
        outbox_.pop_front();
        // The outbox empties before the close: with two messages queued when Close is called, both
        // are written and then the close frame.
        if (!outbox_.empty()) return DoWrite();
        if (phase_ == Phase::Closing) DoClose();
    }

    void DoClose() {
        if (closing_) return;
        closing_ = true;
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_)),
                        [this](beast::error_code ec) { OnClose(ec); });
    }

    // This and OnRead can both see the end of a closing handshake; whichever calls Finish first
    // decides the reported code.
    void OnClose(beast::error_code ec) {
        if (Stale()) return;
        if (ec) {
            LogFailure(ec, "close");
            return Finish(kAbnormal);
        }
        Finish(PeerCode(closeCode_));
    }

    // The status of the close frame the peer sent; a close frame without one means 1005.
    uint16_t PeerCode(uint16_t fallback) const {
        // A peer that sent 1001 gives 1001. Without a status the fallback counts, so a close begun
        // here with 1000 reports 1000, and a fallback of 0 gives 1005.
        uint16_t code = static_cast<uint16_t>(ws_.reason().code);
        if (code != 0) return code;
        return fallback != 0 ? fallback : static_cast<uint16_t>(WebSocketCloseCode::NoStatus);
    }

    asio::io_context& ioc_;
    // Held by reference, like the io context and the notice queue, so the owner must keep all
    // three alive longer than the session.
    const WebsocketUrl& url_;
    NoticeQueue& notices_;
    Resolver resolver_;
    websocket::stream<Next> ws_;
    asio::steady_timer closeTimer_;
    asio::steady_timer connectTimer_;
    beast::flat_buffer buffer_;
    std::deque<std::vector<uint8_t>> outbox_;
    Phase phase_ = Phase::Idle;
    const char* step_ = "resolve";  // the opening step under way, named in its failure
    bool upgrading_ = false;
    // True from the start of a write to its completion; Send and Close read it to choose between
    // acting now and leaving the work to OnWrite.
    bool writing_ = false;
    bool closing_ = false;
    // Stays 0 until this side starts a close on an open connection.
    uint16_t closeCode_ = 0;
};

}  // namespace

// The address decides the type. For a secure one tls must not be null, because the stream is built
// from the context it points to; a plain session ignores it.
std::unique_ptr<WebsocketSession> MakeWebsocketSession(asio::io_context& ioc,
                                                       const WebsocketUrl& url, ssl::context* tls,
                                                       NoticeQueue& notices) {
    if (url.secure) return std::make_unique<Session<true>>(ioc, url, tls, notices);
    return std::make_unique<Session<false>>(ioc, url, tls, notices);
}

}  // namespace Trelvani::Networking
