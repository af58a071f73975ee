// Routines on the fixed step: exact resume frames, nesting, stopping, delays, Pending<T>.
#include <coroutine>
#include <stdexcept>

#include "core_test_util.h"
#include "engine/base/log.h"

using coretest::CoreTest;
using coretest::Journal;

namespace {

// Steps the engine frame by frame and checks in which frame each kind of wait resumes, and what
// ends a routine early. StartRoutine runs a body at once up to its first suspension; after that,
// Step moves the frame counter on and runs the passes that resume waiting routines. A routine
// started through a component is tied to that component's node, while one started through the
// engine namespace has no owner and is stopped by its handle. The bodies report through journals,
// counters and flags that are locals of the test, so these have to outlive the routine's last
// resume.
class RoutineTest : public CoreTest {
protected:
    // A plain component to own routines.
    struct Owner : engine::Component {
        NARVO_COMPONENT(Owner)
    };
    Owner* MakeOwner(const char* name = "Owner") {
        return Root().AddChild(name).AddComponent<Owner>();
    }
};

// Sets a flag when destroyed: shows that a routine's frame was freed.
struct FrameGuard {
    // Points at a local of the test, which must still exist when the coroutine frame is destroyed.
    bool* freed;
    ~FrameGuard() { *freed = true; }
};

// The arguments are copied into the coroutine frame, so the pointers stay usable across the wait
// as long as the variables behind them live.
engine::Routine WaitThenRecord(float seconds, long long* startFrame, long long* resumeFrame) {
    *startFrame = engine::Time::frameCount();
    co_await engine::WaitSeconds{seconds};
    *resumeFrame = engine::Time::frameCount();
}

// WaitSeconds(s) started in frame F resumes in frame F + max(1, ceil(s * 60)) on the fixed step;
// in particular WaitSeconds(1) started in frame F resumes in frame F + 60.
TEST_F(RoutineTest, WaitSecondsResumesOnTheDocumentedFrame) {
    struct Case {
        float seconds;
        int framesLater;
    };
    // 0.02 s is 1.2 frames and rounds up to 2, while 0 s still costs one frame. In double
    // precision 1.0f / 60.0f times 60 comes out slightly above 1, so a plain ceil would give 2
    // there; the row requires that float error to be absorbed.
    const Case cases[] = {{0.0f, 1},  {1.0f / 60.0f, 1}, {0.02f, 2},
                          {0.5f, 30}, {1.0f, 60},        {2.5f, 150}};
    for (const Case& c : cases) {
        Step(7);  // start in the middle of a run, not on frame 0
        auto* owner = MakeOwner();
        long long start = -1, resumed = -1;
        owner->StartRoutine(WaitThenRecord(c.seconds, &start, &resumed));
        EXPECT_EQ(start, Frame()) << "runs at once up to its first suspension";
        // For the one-frame rows this is Step(0), which must not run a frame.
        Step(c.framesLater - 1);
        EXPECT_EQ(resumed, -1) << c.seconds << " s resumed too early";
        Step();
        EXPECT_EQ(resumed, start + c.framesLater) << c.seconds << " s";
        owner->node()->Destroy();
    }
}

TEST_F(RoutineTest, WaitSecondsStartedInsideAFrame) {
    // Started from Update of frame 5: resumes in the routine pass of frame 65.
    struct Starter : engine::Component {
        NARVO_COMPONENT(Starter)
        long long start = -1, resumed = -1;
        void Update(float) override {
            // An exact match on the frame number starts the routine once, although Update runs
            // again in later frames.
            if (engine::Time::frameCount() == 5)
                StartRoutine(WaitThenRecord(1.0f, &start, &resumed));
        }
    };
    auto* s = Root().AddChild("S").AddComponent<Starter>();
    Step(64);
    EXPECT_EQ(s->start, 5);
    EXPECT_EQ(s->resumed, -1);
    Step();
    EXPECT_EQ(s->resumed, 65);
    // Frame n has the time (n - 1) / 60, so frame 65 reads 64 / 60 and frame 5 reads 4 / 60.
    EXPECT_NEAR(engine::Time::time(), 64.0 / 60.0,
                1e-9);  // time of frame 65 = time of frame 5 + 1 s
}

TEST_F(RoutineTest, NextFrameAndEndOfFrame) {
    Journal j;
    auto* owner = MakeOwner();
    // The captures live in the lambda object, not in the coroutine frame, so the lambda is kept in
    // a named variable that outlasts the routine. Calling a temporary capturing lambda would leave
    // the body with dangling captures after its first suspension.
    auto routine = [&]() -> engine::Routine {
        j.push_back("run " + std::to_string(engine::Time::frameCount()));
        co_await engine::NextFrame{};
        j.push_back("next " + std::to_string(engine::Time::frameCount()));
        co_await engine::EndOfFrame{};
        j.push_back("eof " + std::to_string(engine::Time::frameCount()));
        co_await engine::EndOfFrame{};  // awaited inside the end-of-frame pass: the next frame's
        j.push_back("eof " + std::to_string(engine::Time::frameCount()));
    };
    owner->StartRoutine(routine());
    EXPECT_EQ(j, (Journal{"run 0"}));
    // A single step covers both passes: the routine pass resumes NextFrame, and the EndOfFrame
    // awaited there is served at the end of that same frame.
    Step();
    EXPECT_EQ(j, (Journal{"run 0", "next 1", "eof 1"}));
    Step();
    EXPECT_EQ(j, (Journal{"run 0", "next 1", "eof 1", "eof 2"}));
}

TEST_F(RoutineTest, WaitUntilIsCheckedOncePerFrameFromTheNextFrame) {
    auto* owner = MakeOwner();
    int checks = 0;
    bool flag = true;  // already true: still waits for the next frame's check
    long long resumed = -1;
    auto routine = [&]() -> engine::Routine {
        co_await engine::WaitUntil{[&] {
            ++checks;
            return flag;
        }};
        resumed = engine::Time::frameCount();
        // Cleared in frame 1, so the second wait fails its checks in frames 2 to 5 and passes in
        // frame 6.
        flag = false;
        co_await engine::WaitUntil{[&] {
            ++checks;
            return flag;
        }};
        resumed = engine::Time::frameCount();
    };
    owner->StartRoutine(routine());
    EXPECT_EQ(checks, 0);
    Step();
    EXPECT_EQ(resumed, 1);
    // Still 1: the second wait began during this frame's pass and is not checked until the next
    // frame.
    EXPECT_EQ(checks, 1);
    Step(4);
    EXPECT_EQ(checks, 5);  // once per frame
    flag = true;
    Step();
    EXPECT_EQ(resumed, 6);
    EXPECT_EQ(checks, 6);
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, WaitWhile) {
    auto* owner = MakeOwner();
    int remaining = 3;
    long long resumed = -1;
    auto routine = [&]() -> engine::Routine {
        // The predicate counts its own calls: 2 in frame 1, 1 in frame 2, 0 in frame 3, where the
        // wait ends. An extra check at the co_await itself would end it a frame early.
        co_await engine::WaitWhile{[&] { return --remaining > 0; }};
        resumed = engine::Time::frameCount();
    };
    owner->StartRoutine(routine());
    Step(5);
    EXPECT_EQ(resumed, 3);
}

engine::Routine Child(Journal* j, bool fail) {
    j->push_back("child start");
    co_await engine::NextFrame{};
    // Thrown after a suspension, so the exception arises inside the scheduler's pass and has to be
    // carried into the parent's co_await.
    if (fail) throw std::runtime_error("child failed");
    j->push_back("child end");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItNested) {
    Journal j;
    auto* owner = MakeOwner();
    auto parent = [&]() -> engine::Routine {
        j.push_back("parent start");
        co_await Child(&j, false);
        j.push_back("parent after child " + std::to_string(engine::Time::frameCount()));
        try {
            co_await Child(&j, true);
        } catch (const std::exception& e) {
            j.push_back(std::string("caught ") + e.what());
        }
    };
    owner->StartRoutine(parent());
    EXPECT_EQ(j, (Journal{"parent start", "child start"}));
    // Everything up to the second child's start happens in frame 1: neither the return to the
    // parent nor the start of a nested routine costs a frame.
    Step();
    EXPECT_EQ(j, (Journal{"parent start", "child start", "child end", "parent after child 1",
                          "child start"}));
    Step();
    EXPECT_EQ(j.back(), "caught child failed");
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, StopByHandleFreesTheFrames) {
    auto* owner = MakeOwner();
    bool parentFreed = false, childFreed = false;
    int ticks = 0;
    auto child = [&]() -> engine::Routine {
        FrameGuard g{&childFreed};
        for (;;) {
            ++ticks;
            co_await engine::NextFrame{};
        }
    };
    auto parent = [&]() -> engine::Routine {
        FrameGuard g{&parentFreed};
        // The parent is suspended here while the child runs, so stopping the parent's handle has
        // to take down two coroutine frames.
        co_await child();
    };
    auto h = owner->StartRoutine(parent());
    ASSERT_TRUE(h);
    Step(3);
    EXPECT_TRUE(engine::IsRoutineRunning(h));
    // Frees both frames inside the call, without waiting for a step.
    owner->StopRoutine(h);
    EXPECT_TRUE(parentFreed);
    EXPECT_TRUE(childFreed);
    EXPECT_FALSE(engine::IsRoutineRunning(h));
    const int before = ticks;
    Step(3);
    EXPECT_EQ(ticks, before);
    owner->StopRoutine(h);  // again: ignored
}

TEST_F(RoutineTest, StoppedWithTheOwner) {
    auto* owner = MakeOwner();
    bool freed = false;
    int ticks = 0;
    auto loop = [&]() -> engine::Routine {
        FrameGuard g{&freed};
        for (;;) {
            ++ticks;
            co_await engine::WaitSeconds{0.1f};
        }
    };
    auto h = owner->StartRoutine(loop());
    Step(30);
    owner->node()->Destroy();
    // Destroy() on the node is deferred, so the routine's frame survives until the next step,
    // unlike with StopRoutine.
    EXPECT_FALSE(freed);
    Step();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(engine::IsRoutineRunning(h));
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, StoppedWhenTheNodeBecomesInactiveAndRefusedOnInactiveNodes) {
    auto* owner = MakeOwner();
    // A temporary lambda is fine here because it captures nothing the body could need after a
    // suspension.
    auto h = owner->StartRoutine([]() -> engine::Routine {
        for (;;) co_await engine::NextFrame{};
    }());
    EXPECT_TRUE(engine::IsRoutineRunning(h));
    owner->SetEnabled(false);  // disabling the component keeps its routines
    EXPECT_TRUE(engine::IsRoutineRunning(h));
    // Takes effect inside the call: the routine is gone before another step.
    owner->node()->SetActive(false);
    EXPECT_FALSE(engine::IsRoutineRunning(h));
    // Refusal shows as a handle that tests false.
    auto refused = owner->StartRoutine([]() -> engine::Routine { co_return; }());
    EXPECT_FALSE(refused);
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnNodeStopsAtItsNextSuspension) {
    auto* owner = MakeOwner();
    bool freed = false;
    int after = 0;
    auto body1 = [&]() -> engine::Routine {
        FrameGuard g{&freed};
        co_await engine::NextFrame{};
        // A coroutine frame can only be destroyed while it is suspended, and this one is
        // executing, so the stop has to wait for the co_await below.
        owner->node()->SetActive(false);
        ++after;  // still runs: the routine stops at its next suspension
        co_await engine::NextFrame{};
        ++after;
    };
    auto h = owner->StartRoutine(body1());
    Step(3);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(freed);
    EXPECT_FALSE(engine::IsRoutineRunning(h));
}

TEST_F(RoutineTest, StopAllRoutinesAndOwnerlessRoutines) {
    auto* owner = MakeOwner();
    for (int i = 0; i < 3; ++i)
        owner->StartRoutine([]() -> engine::Routine {
            for (;;) co_await engine::NextFrame{};
        }());
    int ownerless = 0;
    auto body2 = [&]() -> engine::Routine {
        for (;;) {
            ++ownerless;
            co_await engine::NextFrame{};
        }
    };
    auto h = engine::StartRoutine(body2());
    // Three routines of the owner plus the ownerless one, which StopAllRoutines must leave alone.
    EXPECT_EQ(engine::RunningRoutineCount(), 4u);
    owner->StopAllRoutines();
    EXPECT_EQ(engine::RunningRoutineCount(), 1u);
    Step(2);
    // One pass through the loop at the start and one in each of the two steps.
    EXPECT_EQ(ownerless, 3);
    engine::StopRoutine(h);
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
    auto* owner = MakeOwner();
    int good = 0;
    owner->StartRoutine([]() -> engine::Routine {
        co_await engine::NextFrame{};
        throw std::runtime_error("routine failed");
    }());
    auto body3 = [&]() -> engine::Routine {
        for (;;) {
            ++good;
            co_await engine::NextFrame{};
        }
    };
    owner->StartRoutine(body3());
    // Taken before stepping, because the exception is thrown in frame 1 and its log line has to
    // fall after the mark.
    const auto mark = engine::log::NextIndex();
    EXPECT_NO_THROW(Step(3));
    // One run at the start plus three steps: the other routine's failure in frame 1 costs this one
    // no frame.
    EXPECT_EQ(good, 4);
    EXPECT_EQ(engine::RunningRoutineCount(), 1u);
    bool logged = false;
    for (const auto& l : engine::log::LinesSince(mark))
        logged |= l.text.find("routine failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(RoutineTest, PendingResumesInTheNextRoutinePassAfterItIsSet) {
    auto* owner = MakeOwner();
    engine::Promise<int> promise;
    int got = -1;
    long long resumed = -1;
    // The pending value is held by the lambda object, so body4 must stay alive until the co_await
    // has finished.
    auto body4 = [&, p = promise.GetPending()]() -> engine::Routine {
        got = co_await p;
        resumed = engine::Time::frameCount();
    };
    owner->StartRoutine(body4());
    Step(3);
    EXPECT_EQ(got, -1);
    // Set from a callback at the end of frame 5 (the delay pass): resumes in frame 6.
    engine::Delay(1000 * 2 / 60, [&] { promise.Set(42); });
    // 1000 * 2 / 60 is 33 in integer arithmetic; 33 ms is 1.98 frames, rounded up to 2, so the
    // delay created after frame 3 fires in frame 5.
    Step(2);
    EXPECT_TRUE(promise.IsSet());
    EXPECT_EQ(got, -1);
    Step();
    EXPECT_EQ(got, 42);
    EXPECT_EQ(resumed, 6);
    EXPECT_FALSE(promise.Set(7));  // set once
}

TEST_F(RoutineTest, PendingAlreadySetContinuesAtOnce) {
    auto* owner = MakeOwner();
    engine::Pending<std::string> p;
    p.Set("ready");
    engine::Pending<> done;
    std::string got;
    bool finished = false;
    auto body5 = [&]() -> engine::Routine {
        // Already set, so the body runs straight on within StartRoutine and first suspends at the
        // next line.
        got = co_await p;
        co_await done;
        finished = true;
    };
    owner->StartRoutine(body5());
    EXPECT_EQ(got, "ready");
    EXPECT_FALSE(finished);
    done.Set();
    EXPECT_FALSE(finished);  // resumes in the routine pass, not inside Set()
    Step();
    EXPECT_TRUE(finished);
}

// An awaitable the engine does not know, resuming the coroutine itself (like an RPC result).
struct ExternalResult {
    std::coroutine_handle<> waiter;
    int value = 0;
    // The awaiter keeps a pointer to this object, which must therefore outlive the suspended
    // coroutine.
    auto operator co_await() {
        struct Aw {
            ExternalResult* r;
            // Suspends regardless of an earlier Complete(), so the coroutine has to be waiting
            // before the result is delivered.
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) noexcept { r->waiter = h; }
            int await_resume() const noexcept { return r->value; }
        };
        return Aw{this};
    }
    void Complete(int v) {
        // Stored before the resume, because await_resume reads it as soon as the coroutine
        // continues.
        value = v;
        // The handle is cleared before resuming, so the coroutine may await this object again
        // without its new handle being wiped, and a repeated Complete() does not resume a stale
        // one.
        if (auto h = std::exchange(waiter, nullptr)) h.resume();
    }
};

TEST_F(RoutineTest, ForeignAwaitablesResumeTheRoutineThemselves) {
    auto* owner = MakeOwner();
    ExternalResult r;
    Journal j;
    auto body6 = [&]() -> engine::Routine {
        int v = co_await r;
        j.push_back("got " + std::to_string(v));
        // Back on an engine wait, the routine is under the scheduler again: resumed by hand after
        // frame 3, it continues in frame 4.
        co_await engine::NextFrame{};
        j.push_back("next " + std::to_string(engine::Time::frameCount()));
    };
    auto h = owner->StartRoutine(body6());
    Step(3);  // the scheduler leaves it alone
    EXPECT_TRUE(j.empty());
    r.Complete(5);  // resumes now, outside the routine pass
    EXPECT_EQ(j, (Journal{"got 5"}));
    Step();
    EXPECT_EQ(j, (Journal{"got 5", "next 4"}));
    EXPECT_FALSE(engine::IsRoutineRunning(h));
}

TEST_F(RoutineTest, DelayFiresOnTheDocumentedFrameAndCanBeCancelled) {
    Step(10);
    long long fired = -1;
    // 1000 ms is 60 frames at the fixed step.
    auto d = engine::Delay(1000, [&] { fired = engine::Time::frameCount(); });
    EXPECT_TRUE(d.IsActive());
    Step(59);
    EXPECT_EQ(fired, -1);
    Step();
    EXPECT_EQ(fired, 70);  // started after frame 10 (time of frame 10) -> frame 70
    EXPECT_FALSE(d.IsActive());

    bool cancelled = false;
    auto c = engine::Delay(500, [&] { cancelled = true; });
    Step(10);
    c.Cancel();
    EXPECT_FALSE(c.IsActive());
    // The delay was due 30 frames after frame 70 and was cancelled at frame 80; running on to
    // frame 140 goes well past frame 100.
    Step(60);
    EXPECT_FALSE(cancelled);
    c.Cancel();  // again: harmless

    long long zero = -1;
    engine::Delay(0, [&] { zero = engine::Time::frameCount(); });
    // A zero delay does not fire inside the Delay call but in the next frame.
    Step();
    EXPECT_EQ(zero, Frame());
}

TEST_F(RoutineTest, DelayDroppedWhenItsOwnerIsDestroyed) {
    auto* owner = MakeOwner();
    bool called = false;
    auto d = owner->Delay(100, [&] { called = true; });
    owner->node()->Destroy();
    // 100 ms is 6 frames, so 20 steps would have reached the callback had the owner lived.
    Step(20);
    EXPECT_FALSE(called);
    EXPECT_FALSE(d.IsActive());
}

TEST_F(RoutineTest, DelayCallbackExceptionIsContained) {
    int after = 0;
    engine::Delay(0, [] { throw std::runtime_error("delay failed"); });
    // Due in the same frame as the throwing callback and registered after it, so it shows that the
    // pass carries on past the exception.
    engine::Delay(0, [&] { ++after; });
    EXPECT_NO_THROW(Step());
    EXPECT_EQ(after, 1);
}

}  // namespace
