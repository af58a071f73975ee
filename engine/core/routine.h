#pragma once
// Routines: frame-driven C++20 coroutines on the engine scheduler.
//
//   engine::Routine Blink(Node* n) {
//       for (int i = 0; i < 3; ++i) {
//           n->SetActive(!n->ActiveSelf());
//           co_await engine::WaitSeconds{0.5f};
//       }
//   }
//   handle = component->StartRoutine(Blink(node));
//
// Starting a routine runs its body at once, up to its first suspension.
// Awaitables, and when the scheduler resumes them (F = the frame in which the co_await runs;
// "routine pass" = the phase right after the components' Update, see loop.h):
//   NextFrame{}           routine pass of frame F+1.
//   WaitSeconds{s}        routine pass of the first frame G > F with Time::time() of G >=
//                         Time::time() of F + s (1 microsecond tolerance). On the fixed step that
//                         is frame F + max(1, ceil(s * 60)): WaitSeconds{1} started in frame F
//                         resumes in frame F+60, WaitSeconds{0} in frame F+1.
//   WaitSecondsRealtime{s} the same on unscaled time.
//   EndOfFrame{}          end-of-frame pass of frame F (after LateUpdate); awaited during that
//                         pass itself, or outside a frame, the end-of-frame pass of the next frame.
//   WaitUntil{pred}       pred is checked once per routine pass, starting in frame F+1; resumes in
//                         the first pass where it returns true. WaitWhile{pred} the opposite.
//   a Routine             runs it nested at once (started right there), the
//                         awaiting routine continues when it finishes; an exception thrown by the
//                         nested routine propagates to the awaiting one.
//   Pending<T>            the routine continues at once when the value is set, else in the first
//                         routine pass after it is set; co_await yields the value.
//   any other awaitable   (e.g. an RPC result that resumes the coroutine itself) works too; the
//                         scheduler leaves such a routine alone until its awaitable resumes it.
// Before the first frame, Time::time() is 0 and frameCount() 0 ("frame 0").
//
// Ownership: a routine started with an owner (Component::StartRoutine) is stopped when the owner
// is destroyed, and when the owner's node becomes inactive in hierarchy; starting
// one on a component whose node is inactive fails (empty handle, warning logged). Disabling the
// component does not stop its routines. Stopping destroys the coroutine frames (all nested
// frames too); a routine that stops itself (directly or by deactivating its node) is stopped at
// its next suspension. An exception escaping a routine ends it and is logged as an error.
//
// Delays: Delay(ms, fn, owner) calls fn once in the delay pass (end of frame, after the
// end-of-frame routines) of the first frame G > F with Time::time() of G >= Time::time() of F +
// ms / 1000, so Delay(1000) started in frame F fires in frame F+60 on the fixed step. It is
// dropped without a call when cancelled or when its owner is destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/core/weak.h"

namespace engine {

// Identifies a started routine; empty (false) when starting failed.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool Valid() const { return generation != 0; }
    explicit operator bool() const { return Valid(); }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {

enum class WaitKind : std::uint8_t {
    Running,   // executing (or not yet started)
    External,  // suspended on a foreign awaitable; resumed by whoever owns it
    NextFrame,
    Seconds,
    SecondsRealtime,
    EndOfFrame,
    Until,
    While,
    Pending,
    Done,  // finished; frame waits to be freed
};

struct PendingStateBase {
    bool ready = false;
};

// The scheduler's record of one top-level routine (stable address while in use).
struct Task {
    std::coroutine_handle<> top;      // the top-level frame (owned)
    std::coroutine_handle<> current;  // innermost frame to resume
    WaitKind wait = WaitKind::Running;
    bool suspended = true;
    bool stopRequested = false;
    bool inUse = false;
    long long wakeFrame = 0;
    double wakeTime = 0;
    const std::function<bool()>* predicate = nullptr;
    const PendingStateBase* pending = nullptr;
    const Object* owner = nullptr;
    std::shared_ptr<LifeToken> ownerLife;  // set when owner != nullptr
    std::uint32_t index = 0;
    std::uint32_t generation = 1;
};

struct PromiseBase {
    Task* task = nullptr;
    std::coroutine_handle<> parent;  // the awaiting routine when nested
    std::exception_ptr error;
};

// Called by the awaitables below (implemented in routine.cpp).
void SuspendNextFrame(Task* t, std::coroutine_handle<> h) noexcept;
void SuspendSeconds(Task* t, std::coroutine_handle<> h, double seconds, bool realtime) noexcept;
void SuspendEndOfFrame(Task* t, std::coroutine_handle<> h) noexcept;
void SuspendPredicate(Task* t, std::coroutine_handle<> h, const std::function<bool()>* pred,
                      bool until) noexcept;
void SuspendPending(Task* t, std::coroutine_handle<> h, const PendingStateBase* p) noexcept;

template <typename A>
concept EngineAwaitable = requires {
    typename std::remove_cvref_t<A>::engine_awaitable;
};

template <typename A>
decltype(auto) GetAwaiter(A&& a) {
    if constexpr (requires { std::forward<A>(a).operator co_await(); })
        return std::forward<A>(a).operator co_await();
    else if constexpr (requires { operator co_await(std::forward<A>(a)); })
        return operator co_await(std::forward<A>(a));
    else
        return std::forward<A>(a);
}

// Wraps an awaitable the engine does not know, so the scheduler knows the routine is suspended
// on it (and leaves it alone until it is resumed by its owner).
template <typename Aw>
struct ForeignAwaiter {
    Aw inner;
    Task* task;
    bool await_ready() { return inner.await_ready(); }
    template <typename P>
    auto await_suspend(std::coroutine_handle<P> h) {
        Task* t = task;
        if (t) {
            t->wait = WaitKind::External;
            t->suspended = true;
            t->current = h;
        }
        using R = decltype(inner.await_suspend(h));
        if constexpr (std::is_void_v<R>) {
            inner.await_suspend(h);
        } else if constexpr (std::is_same_v<R, bool>) {
            bool s = inner.await_suspend(h);
            if (!s && t) {
                t->suspended = false;
                t->wait = WaitKind::Running;
            }
            return s;
        } else {
            return inner.await_suspend(h);
        }
    }
    decltype(auto) await_resume() {
        if (task) {
            task->suspended = false;
            task->wait = WaitKind::Running;
        }
        return inner.await_resume();
    }
};

}  // namespace detail

// The coroutine type of routines. A Routine that is never started or awaited never runs.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;
    using engine_awaitable = void;

    struct promise_type : detail::PromiseBase {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                auto& p = h.promise();
                if (p.parent) {
                    if (p.task) p.task->current = p.parent;
                    return p.parent;
                }
                if (p.task) {
                    p.task->wait = detail::WaitKind::Done;
                    p.task->suspended = true;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        template <typename A>
        decltype(auto) await_transform(A&& a) {
            if constexpr (detail::EngineAwaitable<A>) {
                return std::forward<A>(a);
            } else {
                using Aw = decltype(detail::GetAwaiter(std::forward<A>(a)));
                return detail::ForeignAwaiter<Aw>{detail::GetAwaiter(std::forward<A>(a)), task};
            }
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }

    // True when this object holds a coroutine frame.
    bool Valid() const { return static_cast<bool>(h_); }
    // True when the coroutine ran to its end.
    bool Done() const { return h_ && h_.done(); }
    // Gives up the frame (the scheduler takes it over).
    Handle Release() { return std::exchange(h_, nullptr); }

    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            auto& cp = child.promise();
            cp.task = parent.promise().task;
            cp.parent = parent;
            if (cp.task) {
                cp.task->current = child;
                cp.task->wait = detail::WaitKind::Running;
                cp.task->suspended = false;
            }
            return child;
        }
        void await_resume() {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    // Awaiting a routine runs it nested to completion.
    Awaiter operator co_await() && noexcept { return Awaiter{h_}; }
    Awaiter operator co_await() & noexcept { return Awaiter{h_}; }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// Resumes in the routine pass of the next frame.
struct NextFrame {
    using engine_awaitable = void;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        detail::SuspendNextFrame(h.promise().task, h);
    }
    void await_resume() const noexcept {}
};

// Resumes once `seconds` of game time have passed (see the rule at the top of this file).
struct WaitSeconds {
    using engine_awaitable = void;
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        detail::SuspendSeconds(h.promise().task, h, seconds, false);
    }
    void await_resume() const noexcept {}
};

// Like WaitSeconds, on unscaled time.
struct WaitSecondsRealtime {
    using engine_awaitable = void;
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        detail::SuspendSeconds(h.promise().task, h, seconds, true);
    }
    void await_resume() const noexcept {}
};

// Resumes in the end-of-frame pass (after LateUpdate, before deferred destroys and rendering).
struct EndOfFrame {
    using engine_awaitable = void;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        detail::SuspendEndOfFrame(h.promise().task, h);
    }
    void await_resume() const noexcept {}
};

// Resumes in the first routine pass (from the next frame on) where pred() is true.
struct WaitUntil {
    using engine_awaitable = void;
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        detail::SuspendPredicate(h.promise().task, h, &pred, true);
    }
    void await_resume() const noexcept {}
};

// Resumes in the first routine pass (from the next frame on) where pred() is false.
struct WaitWhile {
    using engine_awaitable = void;
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
        detail::SuspendPredicate(h.promise().task, h, &pred, false);
    }
    void await_resume() const noexcept {}
};

namespace detail {
template <typename T>
struct PendingState : PendingStateBase {
    std::optional<T> value;
};
template <>
struct PendingState<void> : PendingStateBase {};
}  // namespace detail

// An awaitable pending result: a value set later (e.g. from a network callback). Copies share
// the same state. A routine that co_awaits it continues at once when it is already set, else in
// the first routine pass after Set(); co_await yields a copy of the value.
template <typename T = void>
class Pending {
public:
    using engine_awaitable = void;
    Pending() : s_(std::make_shared<detail::PendingState<T>>()) {}

    // Sets the value once; later calls change nothing and return false.
    template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
    bool Set(U value) {
        if (s_->ready) return false;
        s_->value.emplace(std::move(value));
        s_->ready = true;
        return true;
    }
    template <typename U = T, typename = std::enable_if_t<std::is_void_v<U>>>
    bool Set() {
        if (s_->ready) return false;
        s_->ready = true;
        return true;
    }
    // True once Set() was called.
    bool Ready() const { return s_->ready; }
    // The value (only when Ready(); T must not be void).
    template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
    const U& Value() const {
        return *s_->value;
    }

    bool await_ready() const noexcept { return s_->ready; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) const noexcept {
        detail::SuspendPending(h.promise().task, h, s_.get());
    }
    T await_resume() const {
        if constexpr (!std::is_void_v<T>) return *s_->value;
    }

private:
    std::shared_ptr<detail::PendingState<T>> s_;
};

// The writing side of a Pending<T> (same state; Pending<T> can also be set directly).
template <typename T = void>
class Promise {
public:
    template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
    bool Set(U value) {
        return p_.Set(std::move(value));
    }
    template <typename U = T, typename = std::enable_if_t<std::is_void_v<U>>>
    bool Set() {
        return p_.Set();
    }
    bool IsSet() const { return p_.Ready(); }
    Pending<T> GetPending() const { return p_; }

private:
    Pending<T> p_;
};

// Starts a routine on the current engine. With an owner it stops when the owner is destroyed
// (use Component::StartRoutine for a component, which also applies the inactive-node rules).
// Without an owner it runs until it finishes or the engine goes away.
RoutineHandle StartRoutine(Routine routine, const Object* owner = nullptr);
// Stops a routine (frames freed); unknown or finished handles are ignored.
void StopRoutine(RoutineHandle handle);
// Stops every routine started with this owner.
void StopRoutinesOf(const Object* owner);
// True while the routine has neither finished nor been stopped.
bool IsRoutineRunning(RoutineHandle handle);
// Number of routines currently running on the engine.
std::size_t RunningRoutineCount();

// A cancellable delay (see the rule at the top of this file). Copies refer to the same delay.
class DelayHandle {
public:
    DelayHandle() = default;
    DelayHandle(std::uint32_t i, std::uint32_t g) : index(i), generation(g) {}
    // Drops the delay without calling it; safe to call more than once or after it fired.
    void Cancel();
    // True while the delay is waiting to fire.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

// Calls fn after `ms` milliseconds of game time, unless cancelled or its owner (a Node or a
// Component) is destroyed first.
DelayHandle Delay(int ms, std::function<void()> fn, const Object* owner = nullptr);

}  // namespace engine
