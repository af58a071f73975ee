/*
 * Runs a small Beast WebSocket server on a thread of its own and, for TLS tests, makes the
 * certificates it presents. Each accepted socket becomes a connection object that does the
 * optional TLS handshake, reads the HTTP upgrade, refuses or accepts it, and then reads messages
 * until an error or a close. Results flow to the test thread through fields guarded by one mutex
 * and announced on one condition variable. Commands flow the other way as handlers posted to the
 * io context, so sockets and the current connection are touched by the io thread alone.
 */
#include "tests/net/ws_test_server.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace narvo::test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// ---- certificates -----------------------------------------------------------------------------

namespace {

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("key generation failed");
    return key;
}

// The memory BIO owns the bytes that data points to, so they are copied into the string before
// BIO_free.
std::string Pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
}

// No cipher and no passphrase are given, so the key is written unencrypted and can be loaded
// without a password callback.
std::string Pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
}

// The context names issuer and subject because some values are computed from them: "hash" derives
// the key identifier from the subject's public key, so the key must already be set. X509_add_ext
// stores a copy, which is why ext is freed here. Call this before X509_sign, since the signature
// covers the extensions.
void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate without an issuer; the caller sets the issuer, adds extensions,
// signs and frees it. The certificate takes its own reference to the key, so the caller still
// frees that too.
X509* NewCert(EVP_PKEY* key, const char* cn, long serial) {
    X509* cert = X509_new();
    // Version numbers are stored from zero, so 2 means X.509 v3, the version that allows
    // extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour in the past keeps the certificate valid when the clocks compared differ a
    // little; it expires a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    // This pointer belongs to the certificate: adding the entry changes the subject in place, and
    // it must not be freed.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    return cert;
}

}  // namespace

TestCertificates MakeTestCertificates() {
    EVP_PKEY* caKey = NewKey();
    X509* ca = NewCert(caKey, "Narvo Test CA", 1);
    // Issuer equal to subject, signed with its own key below, makes this a self-signed root.
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    AddExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExt(ca, ca, NID_subject_key_identifier, "hash");
    X509_sign(ca, caKey, EVP_sha256());

    EVP_PKEY* key = NewKey();
    X509* cert = NewCert(key, "localhost", 2);
    X509_set_issuer_name(cert, X509_get_subject_name(ca));
    AddExt(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
    AddExt(cert, ca, NID_subject_alt_name, "DNS:localhost");
    AddExt(cert, ca, NID_ext_key_usage, "serverAuth");
    // Signed with the CA's key, not its own, so a client that trusts caPem can verify the chain.
    // Signing comes last because a later change would invalidate the signature.
    X509_sign(cert, caKey, EVP_sha256());

    TestCertificates out{Pem(ca), Pem(cert), Pem(key)};
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return out;
}

// ---- server -----------------------------------------------------------------------------------

struct Conn {
    // The virtual interface lets the server hold a plain or a TLS connection through one pointer
    // type. The calls below are made on the io thread.
    virtual ~Conn() = default;
    virtual void Send(std::shared_ptr<std::vector<uint8_t>> bytes, bool binary) = 0;
    virtual void Close(uint16_t code) = 0;
    virtual void WriteRaw(std::shared_ptr<std::vector<uint8_t>> bytes) = 0;
    virtual void Cut() = 0;
};

// The mutex guards the counters, lastTarget, messages and clientClose. The options are set before
// the thread starts and are only read afterwards, so they need no lock. Members are destroyed in
// reverse order, so acceptor goes before ioc, and ioc, with the handlers that still hold
// connections, before tls.
struct WsTestServer::Impl {
    Options options;
    std::optional<ssl::context> tls;  // outlives every connection
    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable cv;
    // Counts upgrade requests that were read, refused ones included, so it can be higher than
    // ready.
    std::size_t connections = 0;
    std::size_t ready = 0;  // connections that became current (upgraded; sends reach them)
    std::string lastTarget;
    std::vector<std::vector<uint8_t>> messages;
    std::optional<uint16_t> clientClose;
    std::shared_ptr<Conn> current;  // io thread only

    void Accept();
    // Changes guarded state on the io thread and wakes the waiters. They wait for different
    // conditions on the same variable, hence notify_all, called after the lock is released so that
    // a woken thread can take it.
    template <typename F>
    void Update(F f) {
        {
            std::lock_guard lock(mutex);
            f();
        }
        cv.notify_all();
    }
};

namespace {

// One client connection over plain TCP or TLS. Each pending operation captures a shared pointer to
// the object, so it lives as long as an operation is outstanding or the server holds it as
// current; when a step fails and starts nothing new, that reference simply goes away.
template <bool Tls>
class ConnImpl final : public Conn, public std::enable_shared_from_this<ConnImpl<Tls>> {
    using Next = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

public:
    ConnImpl(WsTestServer::Impl& server, tcp::socket socket)
        : server_(server), ws_(MakeStream(server, std::move(socket))) {}

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object.
    void Start() {
        auto self = this->shared_from_this();
        if constexpr (Tls) {
            ws_.next_layer().async_handshake(ssl::stream_base::server,
                                             [self](beast::error_code ec) {
                                                 if (!ec) self->ReadRequest();
                                             });
        } else {
            ReadRequest();
        }
    }

    // A WebSocket stream allows one outstanding async_write, so messages queue up and a write
    // starts only when none is running; the completion handler in DoWrite sends the rest in order.
    void Send(std::shared_ptr<std::vector<uint8_t>> bytes, bool binary) override {
        outbox_.push_back({std::move(bytes), binary});
        if (!writing_) DoWrite();
    }

    // Starts the close handshake at once, without waiting for outbox_ to drain.
    void Close(uint16_t code) override {
        auto self = this->shared_from_this();
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code)),
                        [self](beast::error_code) {});
    }

    // Writes to the layer below the WebSocket stream, so no frame header is added and outbox_ is
    // not involved. The handler captures bytes to keep the buffer alive until the write completes.
    void WriteRaw(std::shared_ptr<std::vector<uint8_t>> bytes) override {
        auto self = this->shared_from_this();
        asio::async_write(ws_.next_layer(), asio::buffer(*bytes),
                          [self, bytes](beast::error_code, std::size_t) {});
    }

    // The pending read then fails with an error other than closed, so DoRead ends and clientClose
    // stays as it was.
    void Cut() override {
        beast::error_code ec;
        auto& s = beast::get_lowest_layer(ws_).socket();
        s.set_option(asio::socket_base::linger(true, 0), ec);  // reset, no close frame
        s.close(ec);
    }

private:
    static websocket::stream<Next> MakeStream(WsTestServer::Impl& server, tcp::socket socket) {
        if constexpr (Tls)
            return websocket::stream<Next>(std::move(socket), *server.tls);
        else
            return websocket::stream<Next>(std::move(socket));
    }

    // The request is read here, not by async_accept, so that its target can be recorded and the
    // upgrade refused with a plain HTTP response.
    void ReadRequest() {
        auto self = this->shared_from_this();
        http::async_read(ws_.next_layer(), buffer_, request_,
                         [self](beast::error_code ec, std::size_t) {
                             if (!ec) self->OnRequest();
                         });
    }

    void OnRequest() {
        std::string target(request_.target());
        // Recorded before the decision to refuse. With refuseStatus 503, for example,
        // Connections() becomes 1 while WaitForConnection still times out, because ready is not
        // raised.
        server_.Update([&] {
            server_.lastTarget = target;
            ++server_.connections;
        });
        auto self = this->shared_from_this();
        if (server_.options.refuseStatus != 0) {
            // Shared because async_write only refers to the response, which must live until the
            // handler runs.
            auto res = std::make_shared<http::response<http::string_body>>(
                static_cast<http::status>(server_.options.refuseStatus), request_.version());
            res->set(http::field::content_type, "text/plain");
            res->body() = "refused";
            res->prepare_payload();
            http::async_write(ws_.next_layer(), *res, [self, res](beast::error_code, std::size_t) {
                beast::error_code ec;
                beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_both,
                                                                     ec);
            });
            return;
        }
        ws_.async_accept(request_, [self](beast::error_code ec) {
            if (ec) return;
            // Replaces an earlier connection as the target of sends. The earlier one keeps itself
            // alive through its pending read, so its messages are still recorded.
            self->server_.current = self;
            // Ready only now: a send posted from here on reaches this connection.
            self->server_.Update([&] { ++self->server_.ready; });
            self->DoRead();
        });
    }

    void DoRead() {
        auto self = this->shared_from_this();
        ws_.async_read(in_, [self](beast::error_code ec, std::size_t n) {
            // The close handshake is complete and reason() holds what the client sent. Other
            // errors, such as a reset, end the loop without a status.
            if (ec == websocket::error::closed) {
                auto code = static_cast<uint16_t>(self->ws_.reason().code);
                self->server_.Update([&] { self->server_.clientClose = code; });
                return;
            }
            if (ec) return;
            // A flat_buffer is contiguous, so one pointer covers the whole message. Text and
            // binary are stored alike as bytes.
            const auto* p = static_cast<const uint8_t*>(self->in_.data().data());
            std::vector<uint8_t> msg(p, p + n);
            // Emptying the buffer makes the next message start at its front, which the copy of n
            // bytes above relies on.
            self->in_.consume(self->in_.size());
            self->server_.Update([&] { self->server_.messages.push_back(std::move(msg)); });
            self->DoRead();
        });
    }

    void DoWrite() {
        writing_ = true;
        auto self = this->shared_from_this();
        // The text or binary mode belongs to the stream, so it is set again before each message.
        ws_.binary(outbox_.front().second);
        // The entry stays at the front until the write completes, since the stream reads from its
        // bytes.
        ws_.async_write(asio::buffer(*outbox_.front().first),
                        [self](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (ec) {
                                self->outbox_.clear();
                                return;
                            }
                            self->outbox_.pop_front();
                            if (!self->outbox_.empty()) self->DoWrite();
                        });
    }

    WsTestServer::Impl& server_;
    websocket::stream<Next> ws_;
    beast::flat_buffer buffer_;
    beast::flat_buffer in_;
    http::request<http::string_body> request_;
    std::deque<std::pair<std::shared_ptr<std::vector<uint8_t>>, bool>> outbox_;
    bool writing_ = false;
};

}  // namespace

// Keeps one accept pending and starts the next as soon as a socket is handed over, without waiting
// for its handshake. An error ends the loop.
void WsTestServer::Impl::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) return;
        if (options.tls) {
            std::make_shared<ConnImpl<true>>(*this, std::move(socket))->Start();
        } else {
            std::make_shared<ConnImpl<false>>(*this, std::move(socket))->Start();
        }
        Accept();
    });
}

// With options.tls set, certs must hold a PEM certificate and key, or loading them throws.
WsTestServer::WsTestServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    if (impl_->options.tls) {
        impl_->tls.emplace(ssl::context::tls_server);
        const auto& c = impl_->options.certs;
        impl_->tls->use_certificate_chain(asio::buffer(c.serverCertPem));
        impl_->tls->use_private_key(asio::buffer(c.serverKeyPem), ssl::context::pem);
    }
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    // The first accept is queued before the thread starts; without pending work, run() would
    // return at once.
    impl_->Accept();
    impl_->thread = std::thread([this] { impl_->ioc.run(); });
}

WsTestServer::~WsTestServer() {
    // run() returns without calling the remaining handlers, and they are destroyed with ioc.
    // Joining first would wait forever, since an accept is normally pending.
    impl_->ioc.stop();
    impl_->thread.join();
}

uint16_t WsTestServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

// The test certificate names only "localhost", so a TLS client that checks host names needs
// Url("localhost") and not the default address.
std::string WsTestServer::Url(const std::string& host) const {
    return std::string(impl_->options.tls ? "wss://" : "ws://") + host + ":" +
           std::to_string(Port()) + "/ws";
}

bool WsTestServer::WaitForConnection(std::chrono::milliseconds wait) {
    std::unique_lock lock(impl_->mutex);
    // ready never goes down, so after a first connection this returns at once and does not wait
    // for a second one.
    return impl_->cv.wait_for(lock, wait, [&] { return impl_->ready > 0; });
}

bool WsTestServer::WaitForMessages(std::size_t count, std::chrono::milliseconds wait) {
    std::unique_lock lock(impl_->mutex);
    // The count is a total since construction: with 3 messages already received, waiting for 2
    // more means passing 5.
    return impl_->cv.wait_for(lock, wait, [&] { return impl_->messages.size() >= count; });
}

std::optional<uint16_t> WsTestServer::WaitForClientClose(std::chrono::milliseconds wait) {
    std::unique_lock lock(impl_->mutex);
    impl_->cv.wait_for(lock, wait, [&] { return impl_->clientClose.has_value(); });
    // Still empty if the wait timed out.
    return impl_->clientClose;
}

std::string WsTestServer::LastTarget() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastTarget;
}

std::vector<std::vector<uint8_t>> WsTestServer::Messages() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->messages;
}

std::size_t WsTestServer::Connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

// Posted because current belongs to the io thread. The call returns before anything is written,
// and the message is dropped if no connection has been upgraded yet.
void WsTestServer::Send(std::vector<uint8_t> bytes, bool binary) {
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    asio::post(impl_->ioc, [this, shared, binary] {
        if (impl_->current) impl_->current->Send(shared, binary);
    });
}

void WsTestServer::SendBurst(const std::vector<uint8_t>& message, std::size_t count) {
    std::vector<uint8_t> frame = {0x82};  // FIN, binary; server frames are not masked
    const std::size_t n = message.size();
    // Lengths below 126 fit in the second header byte.
    if (n < 126) {
        frame.push_back(static_cast<uint8_t>(n));
    } else if (n < 65536) {
        // 126 announces a 16-bit big-endian length: for 300 bytes the header is 0x82, 126, 0x01,
        // 0x2C.
        frame.push_back(126);
        frame.push_back(static_cast<uint8_t>(n >> 8));
        frame.push_back(static_cast<uint8_t>(n));
    } else {
        // 127 announces a 64-bit big-endian length: 65536 gives five zero bytes, then 1, 0, 0.
        frame.push_back(127);
        for (int i = 7; i >= 0; --i)
            frame.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
    }
    frame.insert(frame.end(), message.begin(), message.end());
    auto all = std::make_shared<std::vector<uint8_t>>();
    all->reserve(frame.size() * count);
    for (std::size_t i = 0; i < count; ++i) all->insert(all->end(), frame.begin(), frame.end());
    asio::post(impl_->ioc, [this, all] {
        if (impl_->current) impl_->current->WriteRaw(all);
    });
}

void WsTestServer::SendRaw(std::vector<uint8_t> bytes) {
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    asio::post(impl_->ioc, [this, shared] {
        if (impl_->current) impl_->current->WriteRaw(shared);
    });
}

void WsTestServer::Close(uint16_t code) {
    asio::post(impl_->ioc, [this, code] {
        if (impl_->current) impl_->current->Close(code);
    });
}

void WsTestServer::Cut() {
    asio::post(impl_->ioc, [this] {
        if (impl_->current) impl_->current->Cut();
    });
}

}  // namespace narvo::test
