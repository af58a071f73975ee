#include "net/websocket_session.h"

#include <deque>
#include <random>
#include <span>
#include <type_traits>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "engine/base/log.h"
#include "net/websocket_client.h"

namespace Trelvani::Networking {

namespace beast = boost::beast;
namespace http = beast::http;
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

// Bytes asked of the socket per read: many frames per completion when the back end is busy.
constexpr std::size_t kReadChunk = 128u << 10;
// How long a closing handshake may take, from our close frame on (whether it starts or answers
// the handshake) until the peer has sent its close and ended the TCP connection; after that the
// socket is closed anyway.
constexpr auto kCloseWait = std::chrono::seconds(2);
// How long the owner has to handle (and answer) the messages that came before the peer's close
// or a protocol fault before our close frame goes anyway.
constexpr auto kCatchUpWait = std::chrono::milliseconds(250);

std::string Base64(const unsigned char* data, std::size_t n) {
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    const int len =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
    out.resize(len > 0 ? static_cast<std::size_t>(len) : 0);
    return out;
}

std::string NewHandshakeKey() {
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof(raw)) != 1) {
        std::random_device rd;
        for (auto& b : raw) b = static_cast<unsigned char>(rd());
    }
    return Base64(raw, sizeof(raw));
}

std::string AcceptFor(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Base64(digest, sizeof(digest));
}

template <bool Secure>
class Session final : public WebsocketSession {
    using Stream = std::conditional_t<Secure, ssl::stream<Socket>, Socket>;
    using Clock = std::chrono::steady_clock;
    // Moves forward and may skip values: a failed opening goes from Opening straight to Done.
    enum class Phase { Idle, Opening, Open, Closing, Done };

public:
    Session(asio::io_context& ioc, const WebsocketUrl& url, ssl::context* tls, ReceiveQueue& queue,
            const WebsocketClientOptions& options)
        : ioc_(ioc),
          url_(url),
          queue_(queue),
          pingInterval_(options.pingInterval),
          pongTimeout_(options.pongTimeout),
          resolver_(ioc),
          stream_(MakeStream(ioc, tls)),
          closeTimer_(ioc),
          connectTimer_(ioc),
          livenessTimer_(ioc),
          catchUpTimer_(ioc),
          rx_(kReadChunk) {
        queue_.SetOnDrained([this] {
            asio::post(ioc_, [this] {
                if (Stale() || !held_) return;
                held_ = false;
                DoRead();
            });
        });
    }

    ~Session() override { queue_.SetOnDrained(nullptr); }

    void Start() override {
        phase_ = Phase::Opening;
        step_ = "resolve";
        resolver_.async_resolve(url_.host, url_.port,
                                [this](beast::error_code ec, tcp::resolver::results_type results) {
                                    OnResolve(ec, std::move(results));
                                });
    }

    void Send(Opcode opcode, std::vector<uint8_t> bytes) override {
        if (phase_ != Phase::Open && !catchingUp_) return;
        auto frame = EncodeClientFrame(opcode, bytes);
        if (outboxBytes_ + frame.size() > kSendQueueBound) {
            // The peer has stopped reading: what waits would only grow.
            engine::log::Warning(
                "WebSocket write: {} bytes wait for a peer that does not read them; the "
                "connection is cut",
                outboxBytes_ + frame.size());
            return Finish(kAbnormal);
        }
        outboxBytes_ += frame.size();
        outbox_.push_back(std::move(frame));
        Kick();
    }

    void Close(uint16_t code) override {
        if (phase_ == Phase::Open) {
            phase_ = Phase::Closing;
            ownCode_ = code;
            finishCode_ = kAbnormal;  // unless the peer answers
            QueueClose(code);
        } else if (phase_ == Phase::Opening || phase_ == Phase::Idle) {
            // Abandon the opening; the owner asked for the close, so it hears its own code.
            Finish(code);
        }
    }

    void CloseWithin(uint16_t code, Clock::duration wait) override {
        Close(code);
        if (phase_ == Phase::Done) return;
        // The owner is going: nobody drains the queue any more, so what arrives until the
        // peer's close is read past instead of being held back.
        discard_ = true;
        if (catchingUp_) QueueClose(pendingCloseCode_);
        if (held_) {
            held_ = false;
            DoRead();
        }
        if (wait < kCloseWait) ArmCloseTimer(wait);
    }

    bool Finished() const override { return phase_ == Phase::Done; }

    void OwnerCaughtUp() override {
        if (catchingUp_) QueueClose(pendingCloseCode_);
    }

private:
    static Stream MakeStream(asio::io_context& ioc, ssl::context* tls) {
        if constexpr (Secure)
            return Stream(ioc, *tls);
        else
            return Stream(ioc);
    }

    // Checked by the completions before they act: one that arrives after Finish must not push a
    // notice behind the close notice or start another step.
    bool Stale() const { return phase_ == Phase::Done; }

    // A step of the opening failed: the owner hears "<step>: <reason>", then close 1006.
    void FailOpening(const std::string& reason) {
        if (Stale()) return;
        queue_.PushText(Inbox::Error, std::string(step_) + ": " + reason);
        Finish(kAbnormal);
    }
    void FailOpening(beast::error_code ec) { FailOpening(ec.message()); }

    // A step of an open connection failed: logged; what follows is the caller's.
    static void LogFailure(beast::error_code ec, const char* step) {
        engine::log::Info("WebSocket {}: {}", step, ec.message());
    }

    void Finish(uint16_t code) {
        if (Stale()) return;
        phase_ = Phase::Done;
        if (!staged_.Empty()) queue_.Push(staged_);
        queue_.PushClose(code);
        outbox_.clear();
        outboxBytes_ = 0;
        beast::error_code ignored;
        resolver_.cancel();
        closeTimer_.cancel();
        connectTimer_.cancel();
        livenessTimer_.cancel();
        catchUpTimer_.cancel();
        auto& socket = beast::get_lowest_layer(stream_);
        if (socket.is_open()) {
            // What the peer sent and nobody read would turn the close into a reset: read it
            // away first (what is there now, without waiting).
            socket.non_blocking(true, ignored);
            for (int k = 0; k < 64 && !ignored; ++k) {
                if (socket.read_some(asio::buffer(rx_), ignored) == 0) break;
            }
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }
        // Nothing more runs on this connection's io context; leftover timers must not keep the
        // thread alive.
        ioc_.stop();
    }

    void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (Stale()) return;
        if (ec) return FailOpening(ec);
        step_ = "connect";
        // Covers the TCP connect, the TLS handshake and the upgrade.
        connectTimer_.expires_after(kConnectTimeout);
        connectTimer_.async_wait([this](beast::error_code ec) {
            if (!ec && phase_ == Phase::Opening) FailOpening("connection timed out");
        });
        asio::async_connect(beast::get_lowest_layer(stream_), results,
                            [this](beast::error_code ec, const tcp::endpoint&) { OnConnect(ec); });
    }

    void OnConnect(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return FailOpening(ec);
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).set_option(tcp::no_delay(true), ignored);
        if constexpr (Secure) {
            step_ = "ssl_handshake";
            SSL* handle = stream_.native_handle();
            const std::string& host = url_.host;
            bool ip = IsIpLiteral(host);
            // SNI carries names only; an address literal is checked against the IP entries.
            if (!ip && !SSL_set_tlsext_host_name(handle, host.c_str()))
                return FailOpening("server name not set");
            X509_VERIFY_PARAM* param = SSL_get0_param(handle);
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            int ok = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                        : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
            if (!ok) return FailOpening("host name check not set");
            stream_.async_handshake(ssl::stream_base::client,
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
        std::string hostHeader = url_.host;
        if (hostHeader.find(':') != std::string::npos) hostHeader = "[" + hostHeader + "]";
        bool defaultPort =
            (url_.secure && url_.port == "443") || (!url_.secure && url_.port == "80");
        if (!defaultPort) hostHeader += ":" + url_.port;
        key_ = NewHandshakeKey();
        request_.method(http::verb::get);
        request_.target(url_.target);
        request_.version(11);
        request_.set(http::field::host, hostHeader);
        request_.set(http::field::upgrade, "websocket");
        request_.set(http::field::connection, "Upgrade");
        request_.set(http::field::sec_websocket_key, key_);
        request_.set(http::field::sec_websocket_version, "13");
        http::async_write(stream_, request_, [this](beast::error_code ec, std::size_t) {
            if (Stale()) return;
            if (ec) return FailOpening(ec);
            http::async_read_header(stream_, handshakeBuffer_, response_,
                                    [this](beast::error_code ec, std::size_t) { OnUpgrade(ec); });
        });
    }

    void OnUpgrade(beast::error_code ec) {
        if (Stale()) return;
        if (ec) return FailOpening(ec);
        const auto& res = response_.get();
        if (res.result() != http::status::switching_protocols)
            return FailOpening("upgrade declined by the server (HTTP " +
                               std::to_string(res.result_int()) + ")");
        if (!beast::iequals(res[http::field::upgrade], "websocket") ||
            !http::token_list{res[http::field::connection]}.exists("upgrade"))
            return FailOpening("the server's answer is not a WebSocket upgrade");
        if (res[http::field::sec_websocket_accept] != AcceptFor(key_))
            return FailOpening("the server's upgrade answer has a wrong accept key");
        // The client asks for no extension and no subprotocol; an answer that names one would
        // change the meaning of the frames that follow.
        if (auto it = res.find(http::field::sec_websocket_extensions); it != res.end())
            return FailOpening(
                "the server's upgrade answer names an extension that was not "
                "asked for (" +
                Printable(std::string_view(it->value().data(), it->value().size())) + ")");
        if (auto it = res.find(http::field::sec_websocket_protocol); it != res.end())
            return FailOpening(
                "the server's upgrade answer names a subprotocol that was not "
                "asked for (" +
                Printable(std::string_view(it->value().data(), it->value().size())) + ")");
        connectTimer_.cancel();
        phase_ = Phase::Open;
        queue_.PushOpen();
        lastReceive_ = Clock::now();
        ArmLiveness(pingInterval_);
        // Frames that came with the upgrade answer are read first.
        auto early = handshakeBuffer_.data();
        Process({static_cast<const uint8_t*>(early.data()), early.size()});
        handshakeBuffer_ = beast::flat_buffer();
        if (!Stale() && !held_) DoRead();
    }

    // A header value as it may appear in a message: printable ASCII, at most 60 characters.
    static std::string Printable(std::string_view value) {
        std::string out;
        for (char c : value.substr(0, 60)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
        return out;
    }

    void DoRead() {
        stream_.async_read_some(asio::buffer(rx_),
                                [this](beast::error_code ec, std::size_t n) { OnRead(ec, n); });
    }

    void OnRead(beast::error_code ec, std::size_t n) {
        if (Stale()) return;
        if (ec) {
            if (phase_ == Phase::Closing) return Finish(finishCode_);  // the peer's TCP end
            LogFailure(ec, "read");
            return Finish(kAbnormal);
        }
        if (pingInterval_.count() > 0) {
            lastReceive_ = Clock::now();
            pingOutstanding_ = false;
        }
        Process({rx_.data(), n});
        if (!Stale() && !held_) DoRead();
    }

    // Parses a chunk, queues its messages for the owner with one lock, answers pings. After the
    // peer's close or a protocol failure the rest is read past until the peer ends the TCP
    // connection.
    void Process(std::span<const uint8_t> bytes) {
        FrameReader::Event last = FrameReader::Event::None;
        while (true) {
            const auto step = reader_.Feed(bytes, staged_);
            bytes = bytes.subspan(step.consumed);
            if (step.event != FrameReader::Event::Ping) {
                last = step.event;
                break;
            }
            if (phase_ == Phase::Open) {
                // One pong at most waits: a later ping's payload replaces an earlier one's.
                const auto payload = reader_.PingPayload();
                pong_.assign(payload.begin(), payload.end());
                pongPending_ = true;
            }
        }
        if (discard_)
            staged_.Clear();
        else if (!staged_.Empty())
            held_ = !queue_.Push(staged_);
        switch (last) {
            case FrameReader::Event::Close:
                OnPeerClose(reader_.CloseCode());
                break;
            case FrameReader::Event::Fail:
                OnProtocolFailure(reader_.FailCode(), reader_.FailReason());
                break;
            default:
                break;
        }
        Kick();
    }

    void OnPeerClose(uint16_t code) {
        if (phase_ == Phase::Closing) {
            // Our close, answered; the peer ends the TCP connection next.
            finishCode_ = PeerCode(code, ownCode_);
            return;
        }
        // The peer closes: our close frame answers with its status, then the peer ends TCP.
        phase_ = Phase::Closing;
        finishCode_ = PeerCode(code, 0);
        CloseAfterCatchUp(code);
    }

    void OnProtocolFailure(uint16_t code, const std::string& reason) {
        engine::log::Warning("WebSocket read: {}; closing with {}", reason, code);
        finishCode_ = code;
        const bool open = phase_ == Phase::Open;
        phase_ = Phase::Closing;
        if (open)
            CloseAfterCatchUp(code);
        else
            QueueClose(code);  // nothing when our close frame is already on its way
    }

    // Reading has ended while open: the messages that came before are the owner's still, and
    // its answers to them go out before our close frame (within kCatchUpWait).
    void CloseAfterCatchUp(uint16_t code) {
        livenessTimer_.cancel();
        if (discard_) return QueueClose(code);  // the owner is going
        catchingUp_ = true;
        pendingCloseCode_ = code;
        queue_.PushCaught();
        catchUpTimer_.expires_after(kCatchUpWait);
        catchUpTimer_.async_wait([this](beast::error_code ec) {
            if (!ec && catchingUp_) QueueClose(pendingCloseCode_);
        });
    }

    // Our close frame goes after every message queued before it; the closing handshake then
    // has kCloseWait to end (the peer's close and its end of the TCP connection).
    void QueueClose(uint16_t code) {
        catchingUp_ = false;
        if (closeQueued_) return;
        closeQueued_ = true;
        closeFrame_ = EncodeClientFrame(Opcode::Close, ClosePayload(code));
        pongPending_ = false;
        livenessTimer_.cancel();
        ArmCloseTimer(kCloseWait);
        Kick();
    }

    void ArmCloseTimer(Clock::duration wait) {
        closeTimer_.expires_after(wait);
        closeTimer_.async_wait([this](beast::error_code ec) {
            if (!ec) Finish(finishCode_);
        });
    }

    // Liveness: a connection that has received nothing for pingInterval_ is pinged; when
    // nothing arrives within pongTimeout_ after that, it is cut.
    void ArmLiveness(Clock::duration wait) {
        if (pingInterval_.count() <= 0) return;
        livenessTimer_.expires_after(wait);
        livenessTimer_.async_wait([this](beast::error_code ec) {
            if (!ec) OnLiveness();
        });
    }

    void OnLiveness() {
        if (phase_ != Phase::Open) return;
        const auto now = Clock::now();
        if (held_) {
            // The owner has not taken what arrived: the peer is alive, the reader waits.
            lastReceive_ = now;
            pingOutstanding_ = false;
            return ArmLiveness(pingInterval_);
        }
        if (pingOutstanding_) {
            engine::log::Warning(
                "WebSocket liveness: no answer within {} ms of a ping; the connection is cut",
                std::chrono::duration_cast<std::chrono::milliseconds>(pongTimeout_).count());
            return Finish(kAbnormal);
        }
        const auto idle = now - lastReceive_;
        if (idle < pingInterval_) return ArmLiveness(pingInterval_ - idle);
        pingOutstanding_ = true;
        pingPending_ = true;
        Kick();
        ArmLiveness(pongTimeout_);
    }

    // Starts the next write when none is under way: a pong first, then our own ping, then the
    // messages in call order, our close frame last.
    void Kick() {
        if (writing_ || Stale()) return;
        if (pongPending_) {
            pongPending_ = false;
            current_ = EncodeClientFrame(Opcode::Pong, pong_);
        } else if (pingPending_) {
            pingPending_ = false;
            current_ = EncodeClientFrame(Opcode::Ping, {});
        } else if (!outbox_.empty()) {
            current_ = std::move(outbox_.front());
            outbox_.pop_front();
            outboxBytes_ -= current_.size();
        } else if (!closeFrame_.empty()) {
            current_ = std::move(closeFrame_);
            closeFrame_.clear();
        } else {
            return;
        }
        writing_ = true;
        asio::async_write(stream_, asio::buffer(current_),
                          [this](beast::error_code ec, std::size_t) { OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        if (Stale()) return;
        if (ec) {
            // The read side reports the broken connection (with the peer's status if its close
            // frame is still to be read); nothing more can be written.
            LogFailure(ec, "write");
            outbox_.clear();
            outboxBytes_ = 0;
            closeFrame_.clear();
            pongPending_ = pingPending_ = false;
            return;
        }
        Kick();
    }

    // The status of the peer's close frame; one without a status means `fallback`, or 1005.
    static uint16_t PeerCode(uint16_t code, uint16_t fallback) {
        if (code != 0) return code;
        return fallback != 0 ? fallback : static_cast<uint16_t>(WebSocketCloseCode::NoStatus);
    }

    asio::io_context& ioc_;
    const WebsocketUrl& url_;
    ReceiveQueue& queue_;
    const Clock::duration pingInterval_;
    const Clock::duration pongTimeout_;
    Resolver resolver_;
    Stream stream_;
    asio::steady_timer closeTimer_;
    asio::steady_timer connectTimer_;
    asio::steady_timer livenessTimer_;
    asio::steady_timer catchUpTimer_;
    std::string key_;
    http::request<http::empty_body> request_;
    http::response_parser<http::empty_body> response_;
    beast::flat_buffer handshakeBuffer_;
    std::vector<uint8_t> rx_;
    FrameReader reader_;
    Inbox staged_;
    std::deque<std::vector<uint8_t>> outbox_;  // data frames, encoded
    std::size_t outboxBytes_ = 0;
    std::vector<uint8_t> current_;     // the frame being written
    std::vector<uint8_t> pong_;        // payload of the one pong that waits
    std::vector<uint8_t> closeFrame_;  // our close frame until it is written
    Phase phase_ = Phase::Idle;
    const char* step_ = "resolve";  // the opening step under way, named in its failure
    Clock::time_point lastReceive_{};
    bool writing_ = false;
    bool pongPending_ = false;
    bool pingPending_ = false;
    bool pingOutstanding_ = false;  // our ping is out and nothing has arrived since
    bool closeQueued_ = false;
    bool catchingUp_ = false;  // the owner handles what came before the end of reading
    uint16_t pendingCloseCode_ = 0;
    bool held_ = false;     // the receive queue is full: reading waits for the owner's drain
    bool discard_ = false;  // the owner is going: received messages are dropped
    uint16_t ownCode_ = 0;  // the status of the owner's close
    uint16_t finishCode_ = kAbnormal;  // what the owner hears when the connection ends now
};

}  // namespace

std::unique_ptr<WebsocketSession> MakeWebsocketSession(asio::io_context& ioc,
                                                       const WebsocketUrl& url, ssl::context* tls,
                                                       ReceiveQueue& queue,
                                                       const WebsocketClientOptions& options) {
    if (url.secure) return std::make_unique<Session<true>>(ioc, url, tls, queue, options);
    return std::make_unique<Session<false>>(ioc, url, tls, queue, options);
}

}  // namespace Trelvani::Networking
