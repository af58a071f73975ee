#pragma once
// Multicast events. Handlers run in subscription order on a snapshot of the subscriber list, so a
// handler may subscribe or unsubscribe (itself or others) during delivery: a handler removed
// during delivery is not called afterwards, one added during delivery waits for the next raise.
#include <algorithm>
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
    // Destroyed by one of its own handlers: the subscriber list lives on until that delivery
    // has ended.
    ~Event() {
        if (state_ && state_->delivering > 0) state_->self = std::move(state_);
    }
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
            if (s->delivering > 0) {
                s->dirty = true;  // erased once the outermost delivery ends
                return;
            }
            auto& v = s->slots;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (*it == sl) {
                    v.erase(it);
                    break;
                }
            }
        });
    }

    // Calls every handler subscribed at the moment of the call, in subscription order. The list
    // is walked in place up to its length at the start (later subscribers wait for the next
    // raise; removed ones are skipped and erased afterwards), so raising allocates nothing and
    // touches no reference count. A handler may destroy the event's owner: the destructor leaves
    // the list to the delivery, which frees it at its end.
    void Invoke(Args... args) const {
        State& s = *state_;
        const std::size_t n = s.slots.size();
        if (n == 0) return;
        ++s.delivering;
        struct Done {
            State& s;
            ~Done() {
                if (--s.delivering != 0) return;
                if (s.dirty) {
                    s.dirty = false;
                    std::erase_if(s.slots,
                                  [](const std::shared_ptr<Slot>& p) { return !p->alive; });
                }
                if (s.self) std::shared_ptr<State> last = std::move(s.self);  // the event is gone
            }
        } done{s};
        for (std::size_t i = 0; i < n && i < s.slots.size(); ++i) {
            Slot* slot = s.slots[i].get();
            if (slot->alive) slot->handler(args...);
        }
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    std::size_t Count() const {
        std::size_t n = 0;
        for (auto& s : state_->slots) n += s->alive ? 1 : 0;
        return n;
    }
    void Clear() {
        for (auto& s : state_->slots) s->alive = false;
        if (state_->delivering > 0) {
            state_->dirty = true;
        } else {
            state_->slots.clear();
        }
    }

private:
    struct Slot {
        Handler handler;
        bool alive;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
        int delivering = 0;
        bool dirty = false;
        std::shared_ptr<State> self;  // set when the event was destroyed during a delivery
    };
    std::shared_ptr<State> state_;
};

}  // namespace engine
