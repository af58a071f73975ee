// The frame loop (engine::Engine) and frame time (engine::Time).
#include "engine/core/loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/core_internal.h"
#include "engine/core/node.h"
#include "engine/core/time.h"

namespace engine {

// ---- Time --------------------------------------------------------------------------------------

Time::State& Time::MutableState() {
    static State s;
    return s;
}
float Time::deltaTime() { return static_cast<float>(MutableState().deltaTime); }
float Time::unscaledDeltaTime() { return static_cast<float>(MutableState().unscaledDeltaTime); }
double Time::time() { return MutableState().time; }
double Time::unscaledTime() { return MutableState().unscaledTime; }
// A scene loads at the end of a frame and its time starts with the next one; whatever runs in
// between reads 0, never a negative time.
double Time::timeSinceLevelLoad() {
    return std::max(0.0, MutableState().time - MutableState().levelLoadTime);
}
double Time::levelLoadTime() { return MutableState().levelLoadTime; }
long long Time::frameCount() { return MutableState().frameCount; }
bool Time::fixedStep() { return MutableState().fixedStep; }
float Time::timeScale() { return MutableState().timeScale; }
void Time::SetTimeScale(float scale) { MutableState().timeScale = std::max(0.0f, scale); }

// ---- Engine ------------------------------------------------------------------------------------

namespace {
Engine* g_current = nullptr;
using Clock = std::chrono::steady_clock;

// Wake(): callable from any thread, so kept outside the engine object.
struct WakeState {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    std::function<void()> waker;
};
WakeState& Wakes() {
    static WakeState w;
    return w;
}

// The default idle wait: a timed wait that Wake() ends.
void WaitForWake(double seconds) {
    WakeState& w = Wakes();
    std::unique_lock lock(w.mutex);
    w.cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return w.woken; });
    w.woken = false;
}
}  // namespace

struct Engine::Impl {
    World world;
    Scheduler scheduler;
    bool fixedStep = true;
    int targetFps = 60;
    bool quit = false;
    bool inFrame = false;
    bool inPhase[3] = {false, false, false};
    // Time bookkeeping: the start time of the next frame.
    double nextTime = 0;
    double nextUnscaled = 0;
    // Exact fixed-step time: base + frames * step while the step and the scale do not change.
    double fixedBase = 0;
    double fixedBaseUnscaled = 0;
    long long fixedFrames = 0;
    float fixedScale = 1;
    bool haveLastClock = false;
    Clock::time_point lastClock;
    // Idle waits: real seconds Run() waited after the last frame (they count into the next
    // frame's game time), whether the current frame asked to stay awake.
    bool sleepWhenIdle = false;
    bool keepAwake = false;
    double waited = 0;
    long long idleWaits = 0;
    std::function<void(double)> idleWaiter;
    struct Hook {
        HookId id;
        Phase phase;
        std::function<void()> fn;
        bool removed = false;
    };
    std::vector<std::unique_ptr<Hook>> hooks;
    HookId nextHookId = 1;
    int hookDepth = 0;
    bool hooksDirty = false;
};

Engine* Engine::Current() { return g_current; }

Scheduler& CurrentScheduler() {
    if (!g_current) throw std::logic_error("no engine::Engine is running");
    return g_current->scheduler();
}

World* CurrentWorld() { return g_current ? &g_current->world() : nullptr; }

Engine::Engine() {
    if (g_current) throw std::logic_error("an engine::Engine exists already");
    impl_ = std::make_unique<Impl>();
    g_current = this;
    Time::State& ts = Time::MutableState();
    ts = Time::State{};
    ts.fixedStep = true;
    impl_->world.sceneRoot = NodeAccess::MakeWorldRoot("");
    NodeAccess::SetInWorld(impl_->world.sceneRoot.get(), true);
    impl_->world.startQueue.reserve(256);
    impl_->world.destroyQueue.reserve(256);
}

Engine::~Engine() {
    World& w = impl_->world;
    // Persistent roots and the scene go with full lifecycle, while everything is still alive.
    for (auto& p : w.persistent)
        if (p) NodeAccess::TearDown(p.get());
    if (w.sceneRoot) NodeAccess::TearDown(w.sceneRoot.get());
    impl_->scheduler.Clear();
    w.persistent.clear();
    w.sceneRoot.reset();
    w.destroyQueue.clear();
    w.startQueue.clear();
    impl_->scheduler.Clear();
    impl_->hooks.clear();
    g_current = nullptr;
}

World& Engine::world() { return impl_->world; }
Scheduler& Engine::scheduler() { return impl_->scheduler; }
bool Engine::InFrame() const { return impl_->inFrame; }
long long Engine::FrameCount() const { return Time::frameCount(); }
Node& Engine::Root() { return *impl_->world.sceneRoot; }

void Engine::SetFixedStep(bool fixed) {
    impl_->fixedStep = fixed;
    Time::MutableState().fixedStep = fixed;
    impl_->haveLastClock = false;
}
bool Engine::FixedStep() const { return impl_->fixedStep; }
void Engine::SetTargetFrameRate(int fps) { impl_->targetFps = std::max(0, fps); }

void Engine::SetSleepWhenIdle(bool sleep) { impl_->sleepWhenIdle = sleep; }
bool Engine::SleepWhenIdle() const { return impl_->sleepWhenIdle; }
void Engine::KeepAwake() { impl_->keepAwake = true; }
long long Engine::IdleWaits() const { return impl_->idleWaits; }
void Engine::SetIdleWaiter(std::function<void(double)> waiter) {
    impl_->idleWaiter = std::move(waiter);
}

void Engine::Wake() {
    WakeState& w = Wakes();
    std::function<void()> waker;
    {
        std::lock_guard lock(w.mutex);
        w.woken = true;
        waker = w.waker;
    }
    w.cv.notify_all();
    if (waker) waker();
}

void Engine::SetWaker(std::function<void()> waker) {
    WakeState& w = Wakes();
    std::lock_guard lock(w.mutex);
    w.waker = std::move(waker);
}

double Engine::SecondsUntilDue() const {
    const World& w = impl_->world;
    if (!w.startQueue.empty() || !w.destroyQueue.empty() || w.hasPendingScene) return 0;
    constexpr double kNever = std::numeric_limits<double>::infinity();
    double gameWake = kNever, realWake = kNever;
    if (impl_->scheduler.DueNextFrame(&gameWake, &realWake)) return 0;
    double due = kNever;
    // The next frame starts at nextTime (game) / nextUnscaled; game time runs at timeScale.
    const float scale = Time::timeScale();
    if (gameWake < kNever && scale > 0)
        due = std::min(due, std::max(0.0, (gameWake - impl_->nextTime) / scale));
    if (realWake < kNever) due = std::min(due, std::max(0.0, realWake - impl_->nextUnscaled));
    return due;
}

void Engine::RequestQuit() { impl_->quit = true; }
bool Engine::QuitRequested() const { return impl_->quit || platform::QuitRequested(); }
void Engine::ResetQuit() {
    impl_->quit = false;
    platform::ResetQuit();
}

HookId Engine::AddFrameHook(Phase phase, std::function<void()> hook) {
    auto h = std::make_unique<Impl::Hook>();
    h->id = impl_->nextHookId++;
    h->phase = phase;
    h->fn = std::move(hook);
    HookId id = h->id;
    impl_->hooks.push_back(std::move(h));
    return id;
}

void Engine::RemoveFrameHook(HookId id) {
    for (auto& h : impl_->hooks)
        if (h->id == id) {
            h->removed = true;
            impl_->hooksDirty = true;
        }
    if (impl_->hookDepth == 0 && impl_->hooksDirty) {
        auto& v = impl_->hooks;
        v.erase(std::remove_if(v.begin(), v.end(), [](const auto& h) { return h->removed; }),
                v.end());
        impl_->hooksDirty = false;
    }
}

void Engine::RunHooks(Phase phase) {
    auto& v = impl_->hooks;
    if (v.empty()) return;
    ++impl_->hookDepth;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        Impl::Hook* h = v[i].get();
        if (h->removed || h->phase != phase) continue;
        Guarded("frame hook", h->fn);
    }
    --impl_->hookDepth;
    if (impl_->hookDepth == 0 && impl_->hooksDirty) {
        v.erase(std::remove_if(v.begin(), v.end(), [](const auto& h) { return h->removed; }),
                v.end());
        impl_->hooksDirty = false;
    }
}

void Engine::ApplySceneLoad() {
    World& w = impl_->world;
    if (!w.hasPendingScene) return;
    std::string name = std::move(w.pendingScene);
    w.pendingScene.clear();
    w.hasPendingScene = false;
    SceneBuilder builder = FindSceneBuilder(name);
    // The old scene goes first, with full lifecycle.
    if (w.sceneRoot) {
        std::unique_ptr<Node> old = std::move(w.sceneRoot);
        NodeAccess::TearDown(old.get());
        old.reset();
        impl_->scheduler.Cleanup();
    }
    w.sceneRoot = NodeAccess::MakeWorldRoot(name);
    w.sceneName = name;
    Time::State& ts = Time::MutableState();
    ts.levelLoadTime = impl_->nextTime;
    w.lastLoadTime = impl_->nextTime;
    w.lastLoadFrame = ts.frameCount;
    Node* root = w.sceneRoot.get();
    if (builder) Guarded([&] { return "builder of scene " + name; }, [&] { builder(*root); });
    // Awake/OnEnable for the whole tree once it is built.
    if (w.sceneRoot.get() == root) {
        NodeAccess::SetInWorld(root, true);
        NodeAccess::RefreshFlags(root);
        NodeAccess::SyncSubtree(root);
    }
    log::Info("scene {} loaded", name);
    Guarded([&] { return "OnSceneLoaded of " + name; }, [&] { w.onSceneLoaded.Invoke(name); });
}

void Engine::StepFrame() {
    if (impl_->inFrame) {
        log::Error("StepFrame called inside a frame; ignored");
        return;
    }
    Impl& m = *impl_;
    World& w = m.world;
    Scheduler& sch = m.scheduler;
    m.inFrame = true;
    sch.inFrame = true;

    // A load requested outside a frame happens before this frame starts.
    if (w.hasPendingScene) ApplySceneLoad();

    // 2. Time.
    Time::State& ts = Time::MutableState();
    double udt;
    if (m.fixedStep) {
        udt = Time::kFixedStep;
        m.haveLastClock = false;
    } else {
        auto now = Clock::now();
        udt = m.haveLastClock ? std::chrono::duration<double>(now - m.lastClock).count()
                              : Time::kFixedStep;
        udt = std::clamp(udt, 0.0, Time::kMaxDeltaTime);
        m.lastClock = now;
        m.haveLastClock = true;
    }
    const float scale = ts.timeScale;
    ts.frameCount += 1;
    ts.fixedStep = m.fixedStep;
    if (m.fixedStep && (m.fixedFrames == 0 || m.fixedScale != scale)) {
        // (re)base the exact fixed-step clock at the start of this frame
        m.fixedBase = m.nextTime;
        m.fixedBaseUnscaled = m.nextUnscaled;
        m.fixedFrames = 0;
        m.fixedScale = scale;
    }
    if (m.fixedStep) {
        ts.time = m.fixedBase + static_cast<double>(m.fixedFrames) * Time::kFixedStep * scale;
        ts.unscaledTime =
            m.fixedBaseUnscaled + static_cast<double>(m.fixedFrames) * Time::kFixedStep;
        ++m.fixedFrames;
        m.nextTime = m.fixedBase + static_cast<double>(m.fixedFrames) * Time::kFixedStep * scale;
        m.nextUnscaled =
            m.fixedBaseUnscaled + static_cast<double>(m.fixedFrames) * Time::kFixedStep;
    } else {
        // The time Run() waited before this frame is this frame's already: what waited for it
        // (a timed routine) runs now, not one frame later. The rest of udt goes to the next.
        const double waited = std::min(m.waited, udt);
        m.fixedFrames = 0;
        ts.time = m.nextTime + waited * scale;
        ts.unscaledTime = m.nextUnscaled + waited;
        m.nextTime = ts.time + (udt - waited) * scale;
        m.nextUnscaled = ts.unscaledTime + (udt - waited);
    }
    m.waited = 0;
    m.keepAwake = false;
    ts.unscaledDeltaTime = udt;
    ts.deltaTime = udt * scale;
    const float dt = static_cast<float>(ts.deltaTime);

    // 3. BeginFrame hooks.
    RunHooks(Phase::BeginFrame);

    // 4. Start for pending components (also those added by a Start).
    for (std::size_t i = 0; i < w.startQueue.size(); ++i) {
        Component* c = w.startQueue[i];
        if (!c) continue;
        c->startQueued_ = false;
        if (!c->started_ && c->enableCalled_ && !c->destroyed_ && !c->destroyPending_ && c->node_ &&
            NodeAccess::Live(c->node_) && !c->node_->IsDestroyPending()) {
            c->started_ = true;
            Guarded([&] { return std::string("Start of ") + c->TypeName(); }, [&] { c->Start(); });
        }
    }
    w.startQueue.clear();

    // 5. Update: persistent roots, then the scene.
    for (std::size_t i = 0; i < w.persistent.size(); ++i)
        NodeAccess::UpdateTree(w.persistent[i].get(), dt, false);
    if (w.sceneRoot) NodeAccess::UpdateTree(w.sceneRoot.get(), dt, false);

    // 6. Routines.
    sch.RoutinePass();

    // 7. Tweens.
    TweenPass(sch.tweens(), ts.deltaTime, udt);

    // 8. LateUpdate.
    for (std::size_t i = 0; i < w.persistent.size(); ++i)
        NodeAccess::UpdateTree(w.persistent[i].get(), dt, true);
    if (w.sceneRoot) NodeAccess::UpdateTree(w.sceneRoot.get(), dt, true);

    // 9. End-of-frame routines.
    sch.EndOfFramePass();

    // 10. Delays.
    sch.DelayPass();

    // 11. Deferred destroys (those queued by OnDestroy handlers included).
    for (std::size_t i = 0; i < w.destroyQueue.size(); ++i) {
        World::DestroyEntry e = w.destroyQueue[i];
        if (Node* n = e.node.get()) {
            NodeAccess::DestroyNow(n);
        } else if (Component* c = e.component.get()) {
            NodeAccess::DestroyComponentNow(c);
        }
    }
    w.destroyQueue.clear();
    sch.Cleanup();

    // 12. Scene load.
    if (w.hasPendingScene) ApplySceneLoad();

    sch.inFrame = false;  // EndOfFrame awaited from here on waits for the next frame

    // 13. Render hooks.
    RunHooks(Phase::Render);
    RunHooks(Phase::AfterRender);
    m.inFrame = false;
}

int Engine::RunFixedStep(int frames) {
    SetFixedStep(true);
    int n = 0;
    while (n < frames && !QuitRequested()) {
        StepFrame();
        ++n;
    }
    return n;
}

int Engine::Run(int maxFrames) {
    Impl& m = *impl_;
    int n = 0;
    auto next = Clock::now();
    while (!QuitRequested() && (maxFrames <= 0 || n < maxFrames)) {
        StepFrame();
        ++n;
        if (m.fixedStep || QuitRequested()) continue;
        const auto period = m.targetFps > 0 ? std::chrono::nanoseconds(1000000000LL / m.targetFps)
                                            : std::chrono::nanoseconds(0);
        next += period;
        if (m.sleepWhenIdle && !m.keepAwake) {
            // Idle: wait for the next due time (not before the next frame's slot), an event or
            // Wake(), at most kMaxIdleWait.
            const double due = SecondsUntilDue();
            const auto start = Clock::now();
            const double untilSlot =
                std::max(0.0, std::chrono::duration<double>(next - start).count());
            const double wait = std::min(std::max(due, untilSlot), kMaxIdleWait);
            if (due > untilSlot && wait > 0) {
                if (m.idleWaiter)
                    Guarded("idle wait", [&] { m.idleWaiter(wait); });
                else
                    WaitForWake(wait);
                const auto end = Clock::now();
                m.waited = std::chrono::duration<double>(end - start).count();
                ++m.idleWaits;
                next = end;  // frames go on at the frame rate from here
                continue;
            }
        }
        if (period.count() > 0) {
            auto now = Clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else if (now - next > std::chrono::milliseconds(100))
                next = now;  // fell behind: do not try to catch up
        }
    }
    return n;
}

}  // namespace engine
