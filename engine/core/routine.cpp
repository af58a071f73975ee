// The scheduler: routines (coroutine tasks) and cancellable delays.
#include "engine/core/routine.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/base/log.h"
#include "engine/core/core_internal.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"

namespace engine {

namespace {
// Runs coroutines and timed callbacks from tables of reusable slots. Start takes over a coroutine
// frame and runs it to its first suspension, where a Suspend hook records in its Task what it
// waits for; the passes then scan the slots and resume what is due. Handles pair a slot index with
// a generation that changes when the slot is released, so old handles stop matching. Stop and
// StopOwner free a suspended task at once but only flag an executing one, because destroying a
// coroutine while it runs is undefined behaviour. The free functions forward to the current
// engine's scheduler.
constexpr double kTimeTolerance = 1e-6;

// Valid only for a frame whose promise is Routine::promise_type, as Task::top is: from_address
// does not check the type.
Routine::Handle Typed(std::coroutine_handle<> h) {
    return Routine::Handle::from_address(h.address());
}

// Logs what a finished routine threw.
void LogRoutineError(const std::exception_ptr& e) {
    Guarded("routine", [&] { std::rethrow_exception(e); });
}
}  // namespace

// ---- Awaitable hooks ---------------------------------------------------------------------------

namespace detail {

// h may be a nested routine's frame, while t is the record of the whole chain. The pointers of the
// previous wait are cleared because they refer to that wait's own objects, which may be gone.
static void MarkSuspended(Task* t, std::coroutine_handle<> h, WaitKind kind) {
    t->current = h;
    t->wait = kind;
    t->suspended = true;
    t->predicate = nullptr;
    t->pending = nullptr;
}

void SuspendNextFrame(Task* t, std::coroutine_handle<> h) noexcept {
    if (!t) return;
    MarkSuspended(t, h, WaitKind::NextFrame);
    // The next frame at the earliest, so a routine that loops on this wait runs one step per
    // frame.
    t->wakeFrame = Time::frameCount() + 1;
}

void SuspendSeconds(Task* t, std::coroutine_handle<> h, double seconds, bool realtime) noexcept {
    if (!t) return;
    MarkSuspended(t, h, realtime ? WaitKind::SecondsRealtime : WaitKind::Seconds);
    // The frame limit makes a wait of zero seconds last until the next frame, although its wake
    // time has already come.
    t->wakeFrame = Time::frameCount() + 1;
    t->wakeTime = (realtime ? Time::unscaledTime() : Time::time()) + seconds;
}

void SuspendEndOfFrame(Task* t, std::coroutine_handle<> h) noexcept {
    if (!t) return;
    MarkSuspended(t, h, WaitKind::EndOfFrame);
    Engine* e = Engine::Current();
    // Awaited in frame 10 before the end-of-frame pass, the wait ends in frame 10; awaited during
    // that pass, or outside a frame, it ends in frame 11.
    bool thisFrame = e && CurrentScheduler().inFrame && !CurrentScheduler().inEndOfFramePass;
    t->wakeFrame = Time::frameCount() + (thisFrame ? 0 : 1);
}

void SuspendPredicate(Task* t, std::coroutine_handle<> h, const std::function<bool()>* pred,
                      bool until) noexcept {
    if (!t) return;
    MarkSuspended(t, h, until ? WaitKind::Until : WaitKind::While);
    // Borrowed, not copied: the function lives in the awaiter, which stays alive while the
    // coroutine is suspended on it.
    t->predicate = pred;
    t->wakeFrame = Time::frameCount() + 1;
}

void SuspendPending(Task* t, std::coroutine_handle<> h, const PendingStateBase* p) noexcept {
    if (!t) return;
    MarkSuspended(t, h, WaitKind::Pending);
    // No wake frame is set, as readiness alone decides: a value set before the routine pass
    // reaches this slot resumes the routine in that same pass.
    t->pending = p;
}

}  // namespace detail

// ---- Scheduler: routines -----------------------------------------------------------------------

Scheduler::Scheduler() : tweens_(MakeTweenSystem()) {
    tasks_.reserve(64);
    freeTasks_.reserve(64);
    delays_.reserve(64);
    freeDelays_.reserve(64);
}

Scheduler::~Scheduler() {
    Clear();
    DestroyTweenSystem(tweens_);
}

RoutineHandle Scheduler::Start(Routine routine, const Object* owner) {
    if (!routine.Valid() || routine.Done()) return {};
    detail::Task* t;
    if (!freeTasks_.empty()) {
        t = tasks_[freeTasks_.back()].get();
        freeTasks_.pop_back();
    } else {
        tasks_.push_back(std::make_unique<detail::Task>());
        t = tasks_.back().get();
        t->index = static_cast<std::uint32_t>(tasks_.size() - 1);
        // Keeps the free list's capacity at least as large as the table, so the push_back in Free
        // never has to allocate.
        if (freeTasks_.capacity() < tasks_.size()) freeTasks_.reserve(tasks_.capacity());
    }
    Routine::Handle h = routine.Release();
    t->inUse = true;
    t->top = h;
    t->current = h;
    t->wait = detail::WaitKind::Running;
    t->suspended = true;
    t->stopRequested = false;
    t->predicate = nullptr;
    t->pending = nullptr;
    t->owner = owner;
    if (owner)
        t->ownerLife = owner->LifeToken();
    else
        t->ownerLife.reset();
    // Awaitables reach the Task through the promise; a nested routine copies this pointer from its
    // parent when awaited.
    h.promise().task = t;
    ++running_;
    // Built before Resume, since a routine that finishes in its first step is freed there and its
    // generation moves on. The caller then gets a handle that is Valid() but no longer running.
    RoutineHandle handle{t->index, t->generation};
    Resume(*t);
    return handle;
}

// A task asked to stop counts as gone, even while its body is still executing up to its next
// suspension.
detail::Task* Scheduler::Lookup(RoutineHandle h) const {
    if (!h.Valid() || h.index >= tasks_.size()) return nullptr;
    detail::Task* t = tasks_[h.index].get();
    if (!t->inUse || t->generation != h.generation || t->stopRequested) return nullptr;
    return t;
}

void Scheduler::Resume(detail::Task& t) {
    t.wait = detail::WaitKind::Running;
    t.suspended = false;
    ++executing_;
    t.current.resume();
    --executing_;
    // The body may have finished, or have been asked to stop while it ran; only now that it is off
    // the stack can its frame be destroyed. The reference t survives growth of tasks_, which holds
    // pointers.
    if (t.wait == detail::WaitKind::Done || (t.stopRequested && t.suspended)) Free(t);
}

void Scheduler::Free(detail::Task& t) {
    if (!t.inUse) return;
    // Only an error that escaped the top-level routine is found here, as a nested one is rethrown
    // into the routine that awaits it. A stopped routine logs nothing.
    if (t.wait == detail::WaitKind::Done && !t.stopRequested) {
        auto& p = Typed(t.top).promise();
        if (p.error) LogRoutineError(p.error);
    }
    // The slot is emptied and listed as free before the frame is destroyed. Destructors of the
    // coroutine's locals may call back into the scheduler, and must find the old handle dead and
    // the counts right.
    std::coroutine_handle<> top = t.top;
    t.inUse = false;
    t.top = nullptr;
    t.current = nullptr;
    t.owner = nullptr;
    t.ownerLife.reset();
    t.predicate = nullptr;
    t.pending = nullptr;
    t.wait = detail::WaitKind::Done;
    ++t.generation;
    // Generation 0 marks an empty handle, so the wrap from 4294967295 skips it.
    if (t.generation == 0) t.generation = 1;
    --running_;
    t.stopRequested = false;
    freeTasks_.push_back(t.index);
    if (top) top.destroy();  // destroys nested frames too (they live in the awaiting frames)
}

void Scheduler::Stop(RoutineHandle h) {
    detail::Task* t = Lookup(h);
    if (!t) return;
    t->stopRequested = true;
    // A routine that stops itself is not suspended here; Resume frees it once it suspends.
    if (t->suspended) Free(*t);
}

void Scheduler::StopOwner(const Object* owner) {
    if (!owner || running_ == 0) return;
    // The size is read again on each turn because Free can run destructors that start routines and
    // grow the table.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        detail::Task& t = *tasks_[i];
        if (t.inUse && t.owner == owner && !t.stopRequested) {
            t.stopRequested = true;
            if (t.suspended) Free(t);
        }
    }
}

bool Scheduler::Running(RoutineHandle h) const {
    detail::Task* t = Lookup(h);
    return t && t->wait != detail::WaitKind::Done;
}

bool Scheduler::Due(const detail::Task& t) const {
    const long long frame = Time::frameCount();
    switch (t.wait) {
        case detail::WaitKind::NextFrame:
            return frame >= t.wakeFrame;
        case detail::WaitKind::Seconds:
            // The tolerance absorbs rounding in summed frame times: with a wake time of 1.0, a
            // clock at 0.9999999 is due now instead of a frame later.
            return frame >= t.wakeFrame && Time::time() >= t.wakeTime - kTimeTolerance;
        case detail::WaitKind::SecondsRealtime:
            return frame >= t.wakeFrame && Time::unscaledTime() >= t.wakeTime - kTimeTolerance;
        case detail::WaitKind::Pending:
            return t.pending && t.pending->ready;
        // Predicates are evaluated in RoutinePass and end-of-frame waits in EndOfFramePass; a
        // foreign awaitable resumes its routine itself.
        default:
            return false;
    }
}

// Returns true when something needs the next frame, leaving the outputs unwritten. Otherwise it
// stores the earliest wake time on each clock, or infinity if nothing waits on it: game waits
// ending at 5.0 and 3.5 give 3.5.
bool Scheduler::DueNextFrame(double* gameWake, double* realWake) const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    double game = kNever, real = kNever;
    for (const auto& tp : tasks_) {
        const detail::Task& t = *tp;
        if (!t.inUse || t.stopRequested) continue;
        switch (t.wait) {
            case detail::WaitKind::Seconds:
                game = std::min(game, t.wakeTime);
                break;
            case detail::WaitKind::SecondsRealtime:
                real = std::min(real, t.wakeTime);
                break;
            case detail::WaitKind::Pending:
                if (t.pending && t.pending->ready) return true;
                break;  // made ready by code that runs in a frame
            case detail::WaitKind::Done:
            case detail::WaitKind::Running:
                return true;  // freed, or resumed, in the next frame
            default:
                // The next frame, the end of a frame, a predicate, a foreign awaitable: polls,
                // which like Update run in whatever frames run (and change nothing drawn, or the
                // drawing keeps the loop awake).
                break;
        }
    }
    for (const DelayRec& d : delays_)
        if (d.active) game = std::min(game, d.wakeTime);
    double tweenGame = kNever, tweenReal = kNever;
    if (tweens_ && TweensDue(*tweens_, &tweenGame, &tweenReal)) return true;
    // The tween times count from now, while the routine and delay times are absolute, so the clock
    // is added before they are compared.
    if (tweenGame < kNever) game = std::min(game, Time::time() + tweenGame);
    if (tweenReal < kNever) real = std::min(real, Time::unscaledTime() + tweenReal);
    if (gameWake) *gameWake = game;
    if (realWake) *realWake = real;
    return false;
}

void Scheduler::RoutinePass() {
    if (running_ == 0) return;
    // Slots appended during the pass are left out, as Start has already run their first step. A
    // freed slot reused further on is still visited, and its wake frame holds back a timed wait.
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        detail::Task& t = *tasks_[i];
        if (!t.inUse) continue;
        if (t.wait == detail::WaitKind::Done || (t.stopRequested && t.suspended) ||
            (t.ownerLife && !t.ownerLife->alive && t.suspended)) {
            t.stopRequested = true;
            Free(t);
            continue;
        }
        if (!t.suspended || t.stopRequested) continue;
        bool due = false;
        if (t.wait == detail::WaitKind::Until || t.wait == detail::WaitKind::While) {
            if (Time::frameCount() >= t.wakeFrame && t.predicate) {
                // One test serves both kinds: Until resumes when the predicate gives true, While
                // when it gives false.
                const bool want = t.wait == detail::WaitKind::Until;
                bool ok = false;
                // A predicate that fails ends its routine, which would otherwise poll it again in
                // every pass.
                if (!Guarded("routine predicate", [&] { ok = (*t.predicate)(); })) {
                    t.stopRequested = true;
                    Free(t);
                    continue;
                }
                due = ok == want;
            }
        } else {
            due = Due(t);
        }
        if (due) Resume(t);
    }
}

void Scheduler::EndOfFramePass() {
    if (running_ == 0) return;
    // Tells SuspendEndOfFrame to choose the next frame, so a routine looping on EndOfFrame runs
    // once per frame.
    inEndOfFramePass = true;
    const long long frame = Time::frameCount();
    const std::size_t n = tasks_.size();
    for (std::size_t i = 0; i < n; ++i) {
        detail::Task& t = *tasks_[i];
        if (!t.inUse || !t.suspended || t.stopRequested) continue;
        if (t.wait == detail::WaitKind::EndOfFrame && frame >= t.wakeFrame) Resume(t);
    }
    inEndOfFramePass = false;
}

// Frees without resuming anything. A routine last resumed by a foreign awaitable finishes or
// suspends outside Resume, so its slot can still be held here; a destroyed owner is noticed
// through its life token.
void Scheduler::Cleanup() {
    if (running_ == 0) return;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        detail::Task& t = *tasks_[i];
        if (!t.inUse) continue;
        if (t.wait == detail::WaitKind::Done || (t.stopRequested && t.suspended) ||
            (t.ownerLife && !t.ownerLife->alive && t.suspended)) {
            // A finished routine keeps its flag as it was, so Free can still log the exception
            // that ended it.
            t.stopRequested = t.stopRequested || t.wait != detail::WaitKind::Done;
            Free(t);
        }
    }
}

// ---- Scheduler: delays -------------------------------------------------------------------------

DelayHandle Scheduler::AddDelay(int ms, std::function<void()> fn, const Object* owner) {
    std::uint32_t idx;
    if (!freeDelays_.empty()) {
        idx = freeDelays_.back();
        freeDelays_.pop_back();
    } else {
        delays_.emplace_back();
        idx = static_cast<std::uint32_t>(delays_.size() - 1);
        if (freeDelays_.capacity() < delays_.size()) freeDelays_.reserve(delays_.capacity());
    }
    DelayRec& d = delays_[idx];
    d.fn = std::move(fn);
    d.hasOwner = owner != nullptr;
    if (owner) d.ownerLife = owner->LifeToken();
    d.active = true;
    // Even a delay of 0 ms waits for the next frame, so a callback that adds another delay cannot
    // make it fire in the same pass.
    d.wakeFrame = Time::frameCount() + 1;
    // Negative times count as 0, and dividing by 1000.0 keeps the fraction: 250 ms is 0.25 s.
    d.wakeTime = Time::time() + (ms > 0 ? ms : 0) / 1000.0;
    ++activeDelays_;
    return DelayHandle{idx, d.generation};
}

void Scheduler::CancelDelay(DelayHandle h) {
    if (h.generation == 0 || h.index >= delays_.size()) return;
    DelayRec& d = delays_[h.index];
    if (!d.active || d.generation != h.generation) return;
    d.active = false;
    // The callback is destroyed on return, after the slot has been released, because destroying
    // its captures can run code that uses the scheduler again.
    std::function<void()> dead = std::move(d.fn);
    d.fn = nullptr;
    d.ownerLife.reset();
    ++d.generation;
    if (d.generation == 0) d.generation = 1;
    --activeDelays_;
    freeDelays_.push_back(h.index);
}

bool Scheduler::DelayActive(DelayHandle h) const {
    if (h.generation == 0 || h.index >= delays_.size()) return false;
    const DelayRec& d = delays_[h.index];
    if (!d.active || d.generation != h.generation) return false;
    // With its owner destroyed the delay can no longer fire, so it reports inactive even before
    // DelayPass releases the slot.
    return !(d.hasOwner && d.ownerLife && !d.ownerLife->alive);
}

void Scheduler::DelayPass() {
    if (activeDelays_ == 0) return;
    const long long frame = Time::frameCount();
    const double now = Time::time();
    const std::size_t n = delays_.size();
    for (std::size_t i = 0; i < n; ++i) {
        DelayRec& d = delays_[i];
        if (!d.active) continue;
        const bool ownerGone = d.hasOwner && d.ownerLife && !d.ownerLife->alive;
        const bool due = frame >= d.wakeFrame && now >= d.wakeTime - kTimeTolerance;
        if (!ownerGone && !due) continue;
        // The callback is moved out and the slot released before the call. The callback then sees
        // its own handle as inactive and may add delays; d must not be used afterwards, since
        // growth of delays_ can move the records. With the owner gone, the slot is released
        // without a call.
        std::function<void()> fn = std::move(d.fn);
        CancelDelay(DelayHandle{static_cast<std::uint32_t>(i), d.generation});
        if (!ownerGone && fn) Guarded("delay callback", fn);
    }
}

// Slots and their generations are kept, so handles issued before the clear do not match routines
// or delays added later.
void Scheduler::Clear() {
    for (auto& tp : tasks_) {
        if (tp->inUse) {
            tp->stopRequested = true;
            Free(*tp);
        }
    }
    for (std::size_t i = 0; i < delays_.size(); ++i)
        if (delays_[i].active)
            CancelDelay(DelayHandle{static_cast<std::uint32_t>(i), delays_[i].generation});
    if (tweens_) ClearTweens(*tweens_);
}

// ---- Free functions ----------------------------------------------------------------------------

RoutineHandle StartRoutine(Routine routine, const Object* owner) {
    return CurrentScheduler().Start(std::move(routine), owner);
}

void StopRoutine(RoutineHandle handle) {
    // Without a current engine this does nothing, so an object may still stop its handle after the
    // engine is gone. Handles do not record their engine and must be used while the one that
    // issued them is current.
    if (Engine::Current()) CurrentScheduler().Stop(handle);
}

void StopRoutinesOf(const Object* owner) {
    if (Engine::Current()) CurrentScheduler().StopOwner(owner);
}

bool IsRoutineRunning(RoutineHandle handle) {
    return Engine::Current() && CurrentScheduler().Running(handle);
}

std::size_t RunningRoutineCount() {
    return Engine::Current() ? CurrentScheduler().RunningCount() : 0;
}

void DelayHandle::Cancel() {
    // Cancelling does not change the handle itself; a repeated call is ignored because the slot's
    // generation has moved on.
    if (Engine::Current()) CurrentScheduler().CancelDelay(*this);
}

bool DelayHandle::IsActive() const {
    return Engine::Current() && CurrentScheduler().DelayActive(*this);
}

DelayHandle Delay(int ms, std::function<void()> fn, const Object* owner) {
    return CurrentScheduler().AddDelay(ms, std::move(fn), owner);
}

}  // namespace engine
