#include "net/websocket_client.h"

#include <chrono>
#include <optional>
#include <thread>

#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include "net/websocket_session.h"

namespace Trelvani::Networking {

namespace asio = boost::asio;
namespace ssl = asio::ssl;

namespace {

// How long destruction waits for the closing handshake before cutting the socket.
constexpr auto kCloseOnDestroyWait = std::chrono::seconds(2);
constexpr auto kAbnormal = static_cast<uint16_t>(WebSocketCloseCode::Abnormal);

}  // namespace

struct WebsocketClient::Impl {
    WebsocketUrl url;
    bool urlValid = false;
    WebsocketClientOptions options;
    asio::io_context ioc{1};
    // While the receive queue holds the reader back, nothing is pending on the context; the
    // thread must still wait for the drain. The session's end stops the context.
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    std::optional<ssl::context> tls;
    std::unique_ptr<WebsocketSession> session;  // touched on the io thread only once started
    std::thread thread;
    ReceiveQueue queue;
    // Owner's thread only: the batch being delivered; swapped with the queue so both keep their
    // capacity (bounded by the queue's bound) and no pump allocates once they have grown.
    Inbox delivering;
    bool inDelivery = false;

    // The connection failed outside the session's steps (before any of them ran, or with the io
    // thread): an error with `message`, then close 1006.
    void Fail(std::string message) {
        queue.PushText(Inbox::Error, message);
        queue.PushClose(kAbnormal);
    }
};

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
            impl->session->CloseWithin(static_cast<uint16_t>(WebSocketCloseCode::Normal),
                                       kCloseOnDestroyWait);
        });
        impl_->thread.join();
    }
    impl_->session.reset();
}

void WebsocketClient::SetCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

void WebsocketClient::SetFrameHandler(
    std::function<void(MessageType, std::span<const uint8_t>)> onFrame) {
    onFrame_ = std::move(onFrame);
}

void WebsocketClient::Connect() {
    if (started_) return;
    started_ = true;
    state_ = WebSocketState::Connecting;
    Impl& impl = *impl_;
    if (!impl.urlValid) return impl.Fail("invalid WebSocket address");
    if (impl.url.secure) {
        try {
            impl.tls.emplace(ssl::context::tls_client);
            impl.tls->set_default_verify_paths();
            if (!impl.options.caFile.empty()) impl.tls->load_verify_file(impl.options.caFile);
            impl.tls->set_verify_mode(ssl::verify_peer);
        } catch (const std::exception& e) {
            return impl.Fail(std::string("TLS setup failed: ") + e.what());
        }
    }
    impl.session = MakeWebsocketSession(impl.ioc, impl.url, impl.tls ? &*impl.tls : nullptr,
                                        impl.queue, impl.options);
    impl.session->Start();  // only queues the resolve; nothing runs before the thread does
    impl.thread = std::thread([&impl] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "narvo-ws");  // named for profilers and measurements
#endif
        try {
            impl.ioc.run();
        } catch (const std::exception& e) {
            impl.Fail(e.what());
        }
    });
}

void WebsocketClient::Send(MessageType type, std::vector<uint8_t> bytes) {
    if (!impl_->thread.joinable()) return;
    const Opcode opcode = type == MessageType::Text ? Opcode::Text : Opcode::Binary;
    asio::post(impl_->ioc, [impl = impl_.get(), opcode, b = std::move(bytes)]() mutable {
        if (impl->session) impl->session->Send(opcode, std::move(b));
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
    Impl& impl = *impl_;
    if (impl.inDelivery) return 0;  // called again from inside a delivery
    Inbox& batch = impl.delivering;
    if (!impl.queue.TakeAll(batch)) return 0;
    struct ClearAfter {
        Impl& impl;
        ~ClearAfter() {
            impl.delivering.Clear();
            impl.inDelivery = false;
        }
    } clearAfter{impl};
    impl.inDelivery = true;
    // The owner keeps this client alive for the whole delivery (a handler that reconnects retires
    // it until the pump has returned).
    const Callbacks& cb = callbacks_;
    std::size_t delivered = 0;
    for (const Inbox::Entry& n : batch.Entries()) {
        if (n.kind == Inbox::Caught) {
            // Posted behind whatever the handlers sent so far, so those messages leave first.
            asio::post(impl.ioc, [session = impl.session.get()] { session->OwnerCaughtUp(); });
            continue;
        }
        ++delivered;
        switch (n.kind) {
            case Inbox::Open:
                if (state_ == WebSocketState::Connecting) state_ = WebSocketState::Open;
                if (cb.onOpen) cb.onOpen();
                break;
            case Inbox::Error:
                if (cb.onError) cb.onError(std::string(batch.Text(n)));
                break;
            case Inbox::Close:
                state_ = WebSocketState::Closed;
                if (cb.onClose) cb.onClose(n.code);
                break;
            case Inbox::Caught:
                break;
            case Inbox::Message: {
                const auto type = n.opcode == 1 ? MessageType::Text : MessageType::Binary;
                if (onFrame_) {
                    onFrame_(type, batch.Data(n));
                } else if (cb.onMessage) {
                    auto data = batch.Data(n);
                    cb.onMessage(type, std::vector<uint8_t>(data.begin(), data.end()));
                }
                break;
            }
        }
    }
    return delivered;
}

}  // namespace Trelvani::Networking
