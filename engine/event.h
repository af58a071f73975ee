#pragma once
// Multicast events. Handlers run in subscription order on a snapshot of the subscriber list, so a
// handler may subscribe or unsubscribe (itself or others) during delivery: a handler removed
// during delivery is not called afterwards, one added during delivery waits for the next raise.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    // Unsubscribes now; safe to call more than once.
    void Reset() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool Active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The returned handle unsubscribes when it is reset or destroyed. A handler subscribed twice
    // is called twice.
    [[nodiscard]] Subscription Subscribe(Handler h) {
        auto slot = std::make_shared<Slot>(Slot{std::move(h), true});
        state_->slots.push_back(slot);
        std::weak_ptr<State> weak = state_;
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([weak, weakSlot] {
            auto s = weak.lock();
            auto sl = weakSlot.lock();
            if (!s || !sl) return;
            sl->alive = false;
            auto& v = s->slots;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (*it == sl) {
                    v.erase(it);
                    break;
                }
            }
        });
    }

    // Calls every handler subscribed at the moment of the call, in subscription order.
    void Invoke(Args... args) const {
        if (state_->slots.empty()) return;
        auto snapshot = state_->slots;  // keeps each slot alive for the delivery
        for (auto& slot : snapshot) {
            if (slot->alive) slot->handler(args...);
        }
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    std::size_t Count() const { return state_->slots.size(); }
    void Clear() {
        for (auto& s : state_->slots) s->alive = false;
        state_->slots.clear();
    }

private:
    struct Slot {
        Handler handler;
        bool alive;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
    };
    std::shared_ptr<State> state_;
};

}  // namespace engine
