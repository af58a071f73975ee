#pragma once
// The frame loop. One engine::Engine exists at a time (Engine::Current()); it owns the world
// (scene root and persistent roots), the scheduler of routines, delays and tweens, and the
// frame hooks of the layers above (rendering, input, automation).
//
// One frame (StepFrame):
//   1. pending scene load requested outside a frame (only before the first frames)
//   2. Time advanced (frameCount + 1; time = start of this frame)
//   3. BeginFrame hooks (input polling, network pumps)
//   4. Start for pending components
//   5. Update (persistent roots first, then the scene, depth-first in sibling order)
//   6. routine pass (NextFrame, WaitSeconds, WaitUntil, Pending)
//   7. tween pass
//   8. LateUpdate
//   9. EndOfFrame routines
//  10. delays due
//  11. deferred destroys
//  12. pending scene load
//  13. Render hooks, then AfterRender hooks
//
// Idle frames (real clock, SetSleepWhenIdle): after a frame in which nothing asked to stay
// awake (KeepAwake: the renderer drew, input arrived) and nothing of the scheduler is due in the
// next frame (a playing tween, a ready Pending, a pending start, destroy or scene load), Run()
// waits until the next due time of a timed routine or delay, an event, or Wake(), at most
// kMaxIdleWait. Update, and routines that wait for the next frame, the end of a frame or a
// predicate, are polls: they run in whatever frames run, so at least every kMaxIdleWait; when
// they change anything drawn, the drawing keeps the loop at the frame rate. The time waited
// counts into the next frame's game time, so a timed routine resumes in the first frame after
// its due time. The fixed step never waits.
// Exceptions thrown by components, routines, delays, tween callbacks or hooks are caught at the
// boundary of the call, logged with engine::log::Error, and the frame continues.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Node;
class Scheduler;
struct World;

enum class Phase : std::uint8_t {
    BeginFrame,   // before Start/Update
    Render,       // after all of the frame's work
    AfterRender,  // after Render (screenshots, automation answers)
};

using HookId = std::uint32_t;

// The longest single wait of an idle loop: components that poll (socket and HTTP pumps) still
// run at least this often.
constexpr double kMaxIdleWait = 0.05;

class Engine {
public:
    // Creates the engine (on the fixed step by default) with an empty scene named "".
    // Only one engine may exist at a time (a second one throws std::logic_error).
    Engine();
    // Destroys the world (OnDisable/OnDestroy for every node), routines, delays and tweens.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine, or nullptr.
    static Engine* Current();

    // Fixed step (1/60 s per frame, as fast as possible) or the real clock.
    void SetFixedStep(bool fixed);
    bool FixedStep() const;
    // Frame pacing of Run() on the real clock (frames per second, 0 = unlimited; default 60).
    // Layers with vsync may set 0.
    void SetTargetFrameRate(int fps);

    // Lets Run() wait between frames on the real clock when a frame is idle (see above). Off by
    // default; the rendering layer turns it on.
    void SetSleepWhenIdle(bool sleep);
    bool SleepWhenIdle() const;
    // The frame being run (or the one that just ran) is not idle: Run() goes on at the frame
    // rate after it.
    void KeepAwake();
    // Real seconds from the start of the next frame until something of the scheduler is due:
    // 0 when something is due in the next frame, infinity when nothing waits for a time.
    double SecondsUntilDue() const;
    // How Run() waits when idle (at most `seconds`, returning early on an event). Default: a
    // timed wait that Wake() ends. The waiter is called on the main thread.
    void SetIdleWaiter(std::function<void(double seconds)> waiter);
    // Ends an idle wait now; callable from any thread (an io thread with new data). `waker`, set
    // by the layer that owns the waiter, is called by Wake() from that thread too.
    static void Wake();
    static void SetWaker(std::function<void()> waker);
    // Frames after which Run() waited (for tests and benchmarks).
    long long IdleWaits() const;

    // Runs one frame: on the fixed step it advances exactly 1/60 s, on the real clock the time
    // since the previous frame (clamped to Time::kMaxDeltaTime).
    void StepFrame();
    // Runs `frames` frames on the fixed step as fast as possible (switches to the fixed step);
    // stops early when quit is requested. Returns the number of frames run.
    int RunFixedStep(int frames);
    // Runs frames until quit is requested (or maxFrames > 0 frames ran), on the current clock
    // mode; on the real clock it paces to the target frame rate. Returns frames run.
    int Run(int maxFrames = -1);

    // Asks the loop to stop after the current frame (engine::platform::Quit() is honoured too).
    void RequestQuit();
    bool QuitRequested() const;
    void ResetQuit();

    // Adds a hook called every frame in the given phase (hooks added during a phase run from
    // the next frame on). Returns an id for RemoveFrameHook.
    HookId AddFrameHook(Phase phase, std::function<void()> hook);
    void RemoveFrameHook(HookId id);

    // True while StepFrame runs.
    bool InFrame() const;
    // The frame number (same as Time::frameCount()).
    long long FrameCount() const;
    // The active scene's root (SceneManager::ActiveSceneRoot()).
    Node& Root();

    // Internals used by the rest of the core.
    World& world();
    Scheduler& scheduler();

private:
    void RunHooks(Phase phase);
    void ApplySceneLoad();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
