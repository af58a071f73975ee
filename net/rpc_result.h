#pragma once
// The pending result of one RPC request: completed once with the answer's data text. A coroutine
// (an engine routine) may co_await it; it resumes on the main thread, inside the WebSocket pump
// that handles the answer. A coroutine destroyed while waiting is forgotten, never resumed.
#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Trelvani::Networking {

class RpcResult {
    struct State {
        std::optional<std::string> value;
        std::coroutine_handle<> waiter;
    };

public:
    RpcResult() : s_(std::make_shared<State>()) {}

    bool IsCompleted() const { return s_->value.has_value(); }
    // The answer's data; empty until completed.
    const std::string& Value() const {
        static const std::string kEmpty;
        return s_->value ? *s_->value : kEmpty;
    }

    // Completes with `data` and resumes a waiting coroutine. A result completes once: later calls
    // change nothing and return false.
    bool Complete(std::string data) {
        if (s_->value) return false;
        s_->value = std::move(data);
        if (auto h = std::exchange(s_->waiter, nullptr)) h.resume();
        return true;
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> s;
            bool await_ready() const noexcept { return s->value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { s->waiter = h; }
            std::string await_resume() const { return *s->value; }
            ~Awaiter() {
                if (s && !s->value) s->waiter = nullptr;
            }
        };
        return Awaiter{s_};
    }

private:
    std::shared_ptr<State> s_;
};

}  // namespace Trelvani::Networking
