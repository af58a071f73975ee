// Tweens and sequences on the fixed step. A tween created between frames is first advanced in
// the next frame, so after Step(k) it has played k/60 s.
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "core_test_util.h"

using coretest::CoreTest;
using engine::Ease;
using engine::LoopType;

namespace {

// Checks curve evaluation, single tweens and sequences by stepping the engine a chosen number of
// frames and comparing node properties, handles and callback counters with hand-worked values. The
// EaseTest cases call the curve function directly. The TweenTest cases go through the fixture: a
// node is added under the root, a factory starts a tween on it, and Step moves time on. Tweens
// live in state shared by the engine, not in the handles, so a discarded handle leaves its tween
// running. Where a test loops over a table, it destroys the node or kills the tweens before the
// next case starts.
class TweenTest : public CoreTest {
protected:
    // Adds a new child on every call, even when the name repeats, so tests hold on to the returned
    // reference instead of looking nodes up by name.
    engine::Node& N(const char* name = "N") { return Root().AddChild(name); }
};

// Reference values of the standard curves (easings.net / Penner) at 0.25, 0.5, 0.75.
struct EaseCase {
    Ease ease;
    float at25, at50, at75;
};
// The In and Out rows mirror each other, In(t) = 1 - Out(1 - t), which helps to check a new row:
// OutQuad at 0.75 is 0.9375, so InQuad at 0.25 is 0.0625. An InOut curve is half the In curve at
// double speed up to the middle: InBounce at 0.5 is 0.234375, so InOutBounce at 0.25 is 0.1171875.
const EaseCase kEaseCases[] = {
    {Ease::Linear, 0.25f, 0.5f, 0.75f},
    {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
    {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
    {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
    {Ease::InCubic, 0.015625f, 0.125f, 0.421875f},
    {Ease::OutCubic, 0.578125f, 0.875f, 0.984375f},
    {Ease::InExpo, 0.0055243f, 0.03125f, 0.1767767f},
    {Ease::OutExpo, 0.8232233f, 0.96875f, 0.9944757f},
    {Ease::InBounce, 0.0273438f, 0.234375f, 0.5273438f},
    {Ease::OutBounce, 0.4726563f, 0.765625f, 0.9726563f},
    {Ease::InOutBounce, 0.1171875f, 0.5f, 0.8828125f},
    {Ease::InSine, 0.0761205f, 0.2928932f, 0.6173166f},
    {Ease::OutSine, 0.3826834f, 0.7071068f, 0.9238795f},
    {Ease::InCirc, 0.0317542f, 0.1339746f, 0.3385622f},
};

TEST(EaseTest, CurvesMatchReferenceValues) {
    for (const auto& c : kEaseCases) {
        SCOPED_TRACE(engine::EaseName(c.ease));
        EXPECT_NEAR(engine::EaseEvaluate(c.ease, 0.25f), c.at25, 1e-5);
        EXPECT_NEAR(engine::EaseEvaluate(c.ease, 0.5f), c.at50, 1e-5);
        EXPECT_NEAR(engine::EaseEvaluate(c.ease, 0.75f), c.at75, 1e-5);
    }
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Relies on the enum values running from 0 without gaps and on Count standing last. A curve
    // added before Count is then covered here without a change to the test, though it still needs
    // its own row in kEaseCases.
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        Ease e = static_cast<Ease>(i);
        SCOPED_TRACE(engine::EaseName(e));
        EXPECT_NEAR(engine::EaseEvaluate(e, 0), 0, 1e-5);
        EXPECT_NEAR(engine::EaseEvaluate(e, 1), 1, 1e-5);
        EXPECT_NEAR(engine::EaseEvaluate(e, 2), 1, 1e-5);  // clamped
    }
    // The input is clamped but the result is not: OutBack gives about 1.08 at 0.7. Clamping the
    // output to 1 would flatten this curve.
    EXPECT_GT(engine::EaseEvaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots
}

TEST_F(TweenTest, TweenValuesFollowTheEaseAtChosenFrames) {
    for (const auto& c : kEaseCases) {
        SCOPED_TRACE(engine::EaseName(c.ease));
        auto& n = N();
        auto t = engine::tween::AnchorPosX(&n, 100, 1).SetEase(c.ease);
        // 15 frames are 0.25 s of the 1 s tween, so the four stops fall on the three table columns
        // and on the end.
        Step(15);
        EXPECT_NEAR(n.anchoredPosition.x, 100 * c.at25, 1e-3);
        Step(15);
        EXPECT_NEAR(n.anchoredPosition.x, 100 * c.at50, 1e-3);
        Step(15);
        EXPECT_NEAR(n.anchoredPosition.x, 100 * c.at75, 1e-3);
        Step(15);
        // The end value is compared more strictly than the points on the way, because a finished
        // tween must leave the property on its target whatever the curve's rounding. The handle is
        // already dead in that same frame.
        EXPECT_FLOAT_EQ(n.anchoredPosition.x, 100);
        EXPECT_FALSE(t.IsActive());
        n.Destroy();
    }
}

// At half time OutQuad gives 1 - 0.5 * 0.5 = 0.75, hence 75. A linear default would give 50 and
// InQuad 25, so the single sample tells them apart.
TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    auto& n = N();
    engine::tween::AnchorPosY(&n, 100, 1);
    Step(30);
    EXPECT_NEAR(n.anchoredPosition.y, 75, 1e-3);
}

TEST_F(TweenTest, CreatedInsideAFrameStartsThere) {
    // Created in Update of frame F: set to its start in frame F, ends in frame F + 30 (0.5 s).
    struct Mover : engine::Component {
        NARVO_COMPONENT(Mover)
        engine::Tween t;
        // -1 stands for "not completed yet", as the callback stores a frame number, which is not
        // negative.
        long long completed = -1;
        void Start() override {
            // Set before the tween is made, so that the tween runs from 10 to 20 and not from the
            // node's initial position.
            node()->anchoredPosition.x = 10;
            t = engine::tween::AnchorPosX(node(), 20, 0.5f)
                    .SetEase(Ease::Linear)
                    .OnComplete([this] { completed = engine::Time::frameCount(); });
        }
    };
    auto* m = N().AddComponent<Mover>();
    Step();  // frame 1: created in Start, rendered at elapsed 0
    EXPECT_FLOAT_EQ(m->node()->anchoredPosition.x, 10);
    // Brings the run to frame 30, where the tween has played 29/60 s, one frame short of its end.
    // Frame 31 completes it. Had the creating frame counted as played time, it would have
    // completed in frame 30.
    Step(29);
    EXPECT_EQ(m->completed, -1);
    Step();
    EXPECT_EQ(m->completed, 31);
    EXPECT_FLOAT_EQ(m->node()->anchoredPosition.x, 20);
}

// One row is a fresh tween of x from 0 to 100 in 1 s per loop: after `frames` frames x must be
// `value`, and `active` says whether the handle still lives. A loop count of -1 never ends.
struct LoopCase {
    const char* name;
    int loops;
    LoopType type;
    int frames;
    float value;
    bool active;
};
// A frame that lands on a loop boundary belongs to the next loop, except at the very end: Restart
// with 2 loops shows 0 at 1.0 s but 100 at 2.0 s. Yoyo runs odd-numbered loops backwards, counting
// from 0: at 11.25 s it is a quarter into loop 11, so x is 75. Incremental adds the distance of
// the finished loops: at 1.5 s it is 100 + 50.
const LoopCase kLoopCases[] = {
    {"restart 2 @0.5", 2, LoopType::Restart, 30, 50, true},
    {"restart 2 @1.0", 2, LoopType::Restart, 60, 0, true},
    {"restart 2 @1.5", 2, LoopType::Restart, 90, 50, true},
    {"restart 2 @2.0", 2, LoopType::Restart, 120, 100, false},
    {"yoyo 2 @0.5", 2, LoopType::Yoyo, 30, 50, true},
    {"yoyo 2 @1.0", 2, LoopType::Yoyo, 60, 100, true},
    {"yoyo 2 @1.25", 2, LoopType::Yoyo, 75, 75, true},
    {"yoyo 2 @2.0", 2, LoopType::Yoyo, 120, 0, false},
    {"yoyo 3 @3.0", 3, LoopType::Yoyo, 180, 100, false},
    {"incremental 2 @1.5", 2, LoopType::Incremental, 90, 150, true},
    {"incremental 2 @2.0", 2, LoopType::Incremental, 120, 200, false},
    {"restart endless @10.5", -1, LoopType::Restart, 630, 50, true},
    {"yoyo endless @11.25", -1, LoopType::Yoyo, 675, 75, true},
    {"once @1.0", 1, LoopType::Restart, 60, 100, false},
};

TEST_F(TweenTest, LoopKinds) {
    for (const auto& c : kLoopCases) {
        SCOPED_TRACE(c.name);
        auto& n = N();
        auto t =
            engine::tween::AnchorPosX(&n, 100, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
        Step(c.frames);
        EXPECT_NEAR(n.anchoredPosition.x, c.value, 1e-3);
        EXPECT_EQ(t.IsActive(), c.active);
        // The endless rows are still running here and would otherwise go on into the next case.
        // For the rows that have finished, the handle is dead and the call does nothing.
        t.Kill();
        n.Destroy();
    }
}

TEST_F(TweenTest, RelativeSnappingDelayAndFrom) {
    auto& a = N("A");
    a.anchoredPosition.x = 10;
    // Relative makes 20 a distance: x goes from 10 to 30 and is 20 at half time. Read as an
    // absolute target, it would be 15 there and end at 20.
    engine::tween::AnchorPosX(&a, 20, 1).SetRelative().SetEase(Ease::Linear);
    auto& s = N("S");
    engine::tween::AnchorPosX(&s, 10, 1).SetEase(Ease::Linear).SetSnapping();
    auto& d = N("D");
    d.alpha = 0;
    // The delay comes before the duration and does not shorten it: alpha stays 0 for 30 frames, is
    // 0.5 after 60 and reaches 1 after 90.
    engine::tween::Alpha(&d, 1, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    auto& f = N("F");
    // From swaps the ends: the given 0 becomes the start and the node's current scale, 1, becomes
    // the target.
    engine::tween::Scale(&f, 0.0f, 1).SetEase(Ease::Linear).From();
    EXPECT_FLOAT_EQ(f.localScale.x, 0);  // From applies its start value at once
    EXPECT_FLOAT_EQ(f.localScale.z, 0);  // uniform scale includes z

    Step(7);
    EXPECT_FLOAT_EQ(s.anchoredPosition.x, 1);  // 1.1667 snapped
    Step(2);
    EXPECT_FLOAT_EQ(s.anchoredPosition.x, 2);  // 1.5 rounds up
    Step(21);                                  // 0.5 s
    EXPECT_NEAR(a.anchoredPosition.x, 20, 1e-3);
    EXPECT_FLOAT_EQ(d.alpha, 0);  // the delay just ended
    EXPECT_NEAR(f.localScale.y, 0.5f, 1e-4);
    Step(30);  // 1 s
    EXPECT_NEAR(a.anchoredPosition.x, 30, 1e-3);
    EXPECT_NEAR(d.alpha, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(f.localScale.x, 1);
    EXPECT_FLOAT_EQ(f.localScale.z, 1);
    Step(30);
    EXPECT_FLOAT_EQ(d.alpha, 1);
}

TEST_F(TweenTest, NodePropertyFactories) {
    auto& n = N();
    // z gets a value other than 1 so that a per-axis scale tween that also wrote z would show up
    // in the check below.
    n.localScale = {1, 1, 5};
    // Five tweens run on one node at once. They do not disturb each other, since each writes its
    // own property or axis.
    engine::tween::AnchorPos(&n, {30, 40}, 1).SetEase(Ease::Linear);
    engine::tween::ScaleX(&n, 3, 1).SetEase(Ease::Linear);
    engine::tween::ScaleY(&n, 5, 1).SetEase(Ease::Linear);
    engine::tween::RotateZ(&n, 90, 1).SetEase(Ease::Linear);
    engine::tween::SizeDelta(&n, {200, 0}, 1).SetEase(Ease::Linear);
    Step(60);
    EXPECT_FLOAT_EQ(n.anchoredPosition.x, 30);
    EXPECT_FLOAT_EQ(n.anchoredPosition.y, 40);
    EXPECT_FLOAT_EQ(n.localScale.x, 3);
    EXPECT_FLOAT_EQ(n.localScale.y, 5);
    EXPECT_FLOAT_EQ(n.localScale.z, 5);  // untouched
    EXPECT_FLOAT_EQ(n.localRotationZ, 90);
    EXPECT_FLOAT_EQ(n.sizeDelta.x, 200);
    EXPECT_FLOAT_EQ(n.sizeDelta.y, 0);
    // The count covers the whole engine and not just this node, so the test also needs a start
    // with no tweens left over.
    EXPECT_EQ(engine::tween::ActiveCount(), 0);
}

TEST_F(TweenTest, OnCompleteKillAndKillComplete) {
    auto& a = N("A");
    int doneA = 0;
    auto ta =
        engine::tween::AnchorPosX(&a, 100, 1).SetEase(Ease::Linear).OnComplete([&] { ++doneA; });
    auto& b = N("B");
    int doneB = 0;
    auto tb =
        engine::tween::AnchorPosX(&b, 100, 1).SetEase(Ease::Linear).OnComplete([&] { ++doneB; });
    auto& c = N("C");
    int doneC = 0, killedC = 0;
    auto tc = engine::tween::AnchorPosX(&c, 100, 1)
                  .SetEase(Ease::Linear)
                  .OnComplete([&] { ++doneC; })
                  .OnKill([&] { ++killedC; });
    Step(30);
    EXPECT_TRUE(tb.IsPlaying());
    tb.Kill();      // stops where it is, no OnComplete
    // The effect is immediate: the checks below run before any further frame. Both callbacks fire
    // here, OnComplete and OnKill, once each.
    tc.Kill(true);  // jumps to the end and completes
    EXPECT_FALSE(tb.IsActive());
    EXPECT_FLOAT_EQ(c.anchoredPosition.x, 100);
    EXPECT_EQ(doneC, 1);
    EXPECT_EQ(killedC, 1);
    // 59 frames in total, one short of the end of the first tween. The next step completes it.
    Step(29);
    EXPECT_EQ(doneA, 0);
    Step();
    EXPECT_EQ(doneA, 1);
    EXPECT_FALSE(ta.IsActive());
    // A further second shows that completion is not reported twice and that the killed tween stays
    // at 50, where frame 30 left it.
    Step(60);
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneB, 0);
    EXPECT_NEAR(b.anchoredPosition.x, 50, 1e-3);
    EXPECT_EQ(doneC, 1);
    // A dead handle is harmless.
    ta.SetEase(Ease::InQuad).Kill(true);
    // The dead handle was asked to complete once more, yet the counter has not moved.
    EXPECT_EQ(doneA, 1);
}

TEST_F(TweenTest, PauseAndPlay) {
    auto& n = N();
    auto t = engine::tween::AnchorPosX(&n, 100, 1).SetEase(Ease::Linear);
    Step(30);
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    // The paused frames do not count as played time: x stays at 50, and after Play the tween still
    // needs its remaining 30 frames, so it ends at frame 90 instead of 60.
    Step(30);
    EXPECT_NEAR(n.anchoredPosition.x, 50, 1e-3);
    t.Play();
    Step(30);
    EXPECT_FLOAT_EQ(n.anchoredPosition.x, 100);
}

TEST_F(TweenTest, TweenDiesWithItsNode) {
    auto& n = N();
    int completed = 0;
    auto t = engine::tween::Scale(&n, 2, 1).OnComplete([&] { ++completed; });
    auto& owner = N("Owner");
    float value = 0;
    // A generic tween has no node to follow, only a getter and a setter. The last argument ties
    // its life to a node, so that the setter is not called after that node is gone.
    auto g =
        engine::tween::Float([&] { return value; }, [&](float v) { value = v; }, 10, 1, &owner);
    Step(10);
    n.Destroy();
    owner.Destroy();
    EXPECT_TRUE(t.IsActive());  // until the end of the frame
    Step();
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(g.IsActive());
    // Together with the 11 frames before, this passes the 1 s both tweens would have needed, so a
    // survivor would have completed by now.
    Step(60);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(engine::tween::ActiveCount(), 0);
}

TEST_F(TweenTest, KillByTargetAndDelayedCall) {
    auto& n = N();
    engine::tween::AnchorPosX(&n, 100, 1);
    engine::tween::AnchorPosY(&n, 100, 1);
    int called = 0;
    engine::tween::DelayedCall(0.5f, [&] { ++called; });
    // Kill by target reports how many tweens it ended. The delayed call has no target, so it is
    // not counted and still fires at 0.5 s, in frame 30.
    EXPECT_EQ(engine::tween::Kill(&n), 2);
    Step(29);
    EXPECT_EQ(called, 0);
    Step();
    EXPECT_EQ(called, 1);
}

TEST_F(TweenTest, CallbackExceptionsAreContained) {
    auto& n = N();
    // Both tweens last 0.1 s and end in the same frame, the 6th. The exception thrown by one must
    // neither leave Step nor keep the other from completing.
    engine::tween::AnchorPosX(&n, 1, 0.1f).OnComplete([] {
        throw std::runtime_error("complete failed");
    });
    int ok = 0;
    engine::tween::AnchorPosY(&n, 1, 0.1f).OnComplete([&] { ++ok; });
    EXPECT_NO_THROW(Step(10));
    EXPECT_EQ(ok, 1);
}

TEST_F(TweenTest, SequenceAppendJoinIntervalCallbacks) {
    auto& n = N();
    std::vector<long long> calls;
    bool complete = false;
    auto seq = engine::tween::NewSequence();
    // Append starts at the current end, Join starts together with the last appended tween.
    // Timeline: x up 0 to 1 s, x down and scale 1 to 2 s, a gap to 2.5 s, then the appended
    // callback. The inserted callback sits at 0.25 s and does not move the end.
    seq.Append(engine::tween::AnchorPosX(&n, 100, 1).SetEase(Ease::Linear))
        .Append(engine::tween::AnchorPosX(&n, 0, 1).SetEase(Ease::Linear))
        .Join(engine::tween::ScaleX(&n, 2, 1).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([&] { calls.push_back(engine::Time::frameCount()); })
        .InsertCallback(0.25f, [&] { calls.push_back(engine::Time::frameCount()); })
        .OnComplete([&] { complete = true; });
    EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
    Step(15);
    EXPECT_EQ(calls, (std::vector<long long>{15}));
    Step(15);  // 0.5 s
    EXPECT_NEAR(n.anchoredPosition.x, 50, 1e-3);
    EXPECT_FLOAT_EQ(n.localScale.x, 1);
    // The second tween must read its start value when its turn comes. Read at creation it would be
    // 0, and x would be 0 instead of 50 at 1.5 s.
    Step(30);  // 1.0 s: A ends, B starts from 100
    EXPECT_NEAR(n.anchoredPosition.x, 100, 1e-3);
    Step(30);  // 1.5 s
    EXPECT_NEAR(n.anchoredPosition.x, 50, 1e-3);
    EXPECT_NEAR(n.localScale.x, 1.5f, 1e-4);
    Step(30);  // 2.0 s
    EXPECT_NEAR(n.anchoredPosition.x, 0, 1e-3);
    EXPECT_NEAR(n.localScale.x, 2, 1e-4);
    // Frame 149, one short of the end. The callback at 2.5 s and OnComplete both wait for frame
    // 150.
    Step(29);
    EXPECT_FALSE(complete);
    EXPECT_EQ(calls.size(), 1u);
    Step();  // 2.5 s
    EXPECT_EQ(calls, (std::vector<long long>{15, 150}));
    EXPECT_TRUE(complete);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceInsertPrependAndNestedOnComplete) {
    auto& n = N();
    int innerDone = 0;
    auto seq = engine::tween::NewSequence();
    // PrependInterval comes last and shifts what is already placed by 0.5 s: x runs from 0.5 to
    // 1.5 s and the scale inserted at 0.5 s runs from 1.0 to 2.0 s. The total grows from 1.5 to
    // 2.0 s.
    seq.Append(engine::tween::AnchorPosX(&n, 100, 1).SetEase(Ease::Linear).OnComplete([&] {
           ++innerDone;
       }))
        .Insert(0.5f, engine::tween::ScaleY(&n, 3, 1).SetEase(Ease::Linear))
        .PrependInterval(0.5f);
    EXPECT_FLOAT_EQ(seq.Duration(), 2.0f);
    Step(30);  // 0.5 s: everything just starts
    EXPECT_NEAR(n.anchoredPosition.x, 0, 1e-3);
    Step(30);  // 1.0 s
    EXPECT_NEAR(n.anchoredPosition.x, 50, 1e-3);
    EXPECT_NEAR(n.localScale.y, 1, 1e-4);
    Step(30);  // 1.5 s
    EXPECT_NEAR(n.anchoredPosition.x, 100, 1e-3);
    // The child's own OnComplete fires when the child ends, at 1.5 s, while the sequence still has
    // half a second to go.
    EXPECT_EQ(innerDone, 1);
    EXPECT_NEAR(n.localScale.y, 2, 1e-4);
    Step(30);
    EXPECT_NEAR(n.localScale.y, 3, 1e-4);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceLoopsRestartAndYoyo) {
    auto& r = N("R");
    int callsR = 0;
    auto seqR = engine::tween::NewSequence();
    // One loop lasts 2 s, so the callback is due at 0.25 s and again at 2.25 s.
    seqR.Append(engine::tween::AnchorPosX(&r, 100, 1).SetEase(Ease::Linear))
        .Append(engine::tween::AnchorPosX(&r, 0, 1).SetEase(Ease::Linear))
        .InsertCallback(0.25f, [&] { ++callsR; })
        .SetLoops(2, LoopType::Restart);

    auto& y = N("Y");
    int callsY = 0;
    auto seqY = engine::tween::NewSequence();
    // One loop lasts 1 s. The way back passes the 0.25 s mark at 1.75 s without calling it.
    seqY.Append(engine::tween::AnchorPosX(&y, 100, 1).SetEase(Ease::Linear))
        .InsertCallback(0.25f, [&] { ++callsY; })
        .SetLoops(2, LoopType::Yoyo);

    Step(30);
    EXPECT_NEAR(r.anchoredPosition.x, 50, 1e-3);
    EXPECT_NEAR(y.anchoredPosition.x, 50, 1e-3);
    Step(30);
    EXPECT_NEAR(y.anchoredPosition.x, 100, 1e-3);
    Step(30);  // 1.5 s
    EXPECT_NEAR(r.anchoredPosition.x, 50, 1e-3);
    EXPECT_NEAR(y.anchoredPosition.x, 50, 1e-3);  // playing backwards
    Step(30);                                     // 2.0 s
    EXPECT_NEAR(y.anchoredPosition.x, 0, 1e-3);
    EXPECT_FALSE(seqY.IsActive());
    EXPECT_EQ(callsY, 1);  // callbacks fire going forward only
    Step(30);              // 2.5 s: second loop of R, from the start again
    EXPECT_NEAR(r.anchoredPosition.x, 50, 1e-3);
    EXPECT_EQ(callsR, 2);
    // 240 frames in total, the 4 s of both loops. x ends at 0 because each loop finishes with the
    // tween back to 0.
    Step(90);
    EXPECT_NEAR(r.anchoredPosition.x, 0, 1e-3);
    EXPECT_FALSE(seqR.IsActive());
}

TEST_F(TweenTest, SequenceSurvivesAChildTargetAndDiesWithItsOwner) {
    auto& gone = N("Gone");
    auto& owner = N("Owner");
    int called = 0;
    auto seq = engine::tween::NewSequence();
    seq.Append(engine::tween::AnchorPosX(&gone, 100, 1)).AppendCallback([&] { ++called; });
    auto owned = engine::tween::NewSequence(&owner);
    // Adds 100 where the other sequence adds 1, so the single check for 1 proves two things: the
    // sequence that lost a child's target ran to its end, and the one whose owner died called
    // nothing.
    owned.AppendInterval(1).AppendCallback([&] { called += 100; });
    Step(10);
    gone.Destroy();
    owner.Destroy();
    Step(60);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(owned.IsActive());
}

TEST_F(TweenTest, SequenceKilledFromItsOwnCallback) {
    auto& n = N();
    auto seq = engine::tween::NewSequence();
    int after = 0;
    // The callback captures the handle by reference and kills the sequence while it is being
    // advanced, in frame 30. The callback at 0.75 s must then not run, though the test steps on
    // past the 1 s end.
    seq.Append(engine::tween::AnchorPosX(&n, 100, 1))
        .InsertCallback(0.5f, [&] { seq.Kill(); })
        .InsertCallback(0.75f, [&] { ++after; });
    EXPECT_NO_THROW(Step(90));
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, GenericAndVirtualTweens) {
    float v = 0;
    std::vector<float> seen;
    // Float takes its start from the getter, 0 here, and is at 4 halfway to 8. Virtual is given
    // both ends and just reports values, so it needs no getter.
    engine::tween::Float([&] { return v; }, [&](float x) { v = x; }, 8, 1).SetEase(Ease::Linear);
    engine::tween::Virtual(10, 20, 1, [&](float x) { seen.push_back(x); }).SetEase(Ease::Linear);
    Step(30);
    EXPECT_NEAR(v, 4, 1e-4);
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), 15, 1e-4);
}

TEST_F(TweenTest, TimeScaleAndIgnoreTimeScale) {
    auto& a = N("A");
    auto& b = N("B");
    engine::tween::AnchorPosX(&a, 100, 1).SetEase(Ease::Linear);
    engine::tween::AnchorPosX(&b, 100, 1).SetEase(Ease::Linear).SetIgnoreTimeScale();
    engine::Time::SetTimeScale(0.5f);
    Step(30);
    // The time scale is static state, so it is put back before the checks. At half scale the 30
    // frames were 0.25 s for the first tween and the full 0.5 s for the one that ignores the
    // scale.
    engine::Time::SetTimeScale(1);
    EXPECT_NEAR(a.anchoredPosition.x, 25, 1e-3);
    EXPECT_NEAR(b.anchoredPosition.x, 50, 1e-3);
}

}  // namespace

// A tween of a node that is not active in the tree changes nothing drawn: it keeps the idle loop
// awake only for what it calls and for its end, not in every frame. What it calls still runs in
// time, and the node's activation makes it a drawn tween again.
TEST_F(TweenTest, TweensOfInactiveNodesWakeTheLoopOnlyForTheirCallbacksAndEnd) {
    auto& pot = N("Pot");
    pot.SetActive(false);
    // Infinity serves as a real answer of SecondsUntilDue and compares equal to itself, so it can
    // be tested exactly.
    constexpr double kNever = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        // Takes a pointer to the counter, which the callbacks copy. A reference to the parameter
        // itself would dangle once this function returns.
        std::function<void(int* calls)> start;
        double firstWake;  // seconds from the start until the loop must run a frame for it
        double callAt;     // when its callback runs
    };
    const Case cases[] = {
        {"a tween with its end",
         [&](int* calls) {
             engine::tween::ScaleX(&pot, -1, 0.5f).OnComplete([calls] { ++*calls; });
         },
         0.5, 0.5},
        {"a turn, a pause and a turn back",
         [&](int* calls) {
             // The first wake is expected at 0.5 s, when the first turn ends, although nothing is
             // called until the whole sequence is over at 0.5 + 0.75 + 0.5 = 1.75 s.
             engine::tween::NewSequence()
                 .Append(engine::tween::ScaleX(&pot, -1, 0.5f))
                 .AppendInterval(0.75f)
                 .Append(engine::tween::ScaleX(&pot, 1, 0.5f))
                 .OnComplete([calls] { ++*calls; });
         },
         0.5, 1.75},
        {"a callback inside",
         [&](int* calls) {
             engine::tween::NewSequence()
                 .Append(engine::tween::ScaleX(&pot, -1, 1.0f))
                 .InsertCallback(0.2f, [calls] { ++*calls; });
         },
         0.2, 0.2},
        {"an endless loop",
         [&](int*) { engine::tween::ScaleX(&pot, -1, 0.5f).SetLoops(-1, LoopType::Yoyo); }, kNever,
         kNever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the tweens of the case before, whose callbacks point to a counter that no longer
        // exists. The endless loop and the sequence with a callback inside would otherwise still
        // be running.
        engine::tween::KillAll();
        int calls = 0;
        c.start(&calls);
        Step();  // the tween has played 1/60 s; the next frame starts at 2/60 s
        const double due = Eng().SecondsUntilDue();
        if (c.firstWake == kNever) {
            EXPECT_EQ(due, kNever);
            continue;
        }
        // Due in time, and not more than a frame early.
        EXPECT_LE(due, c.firstWake - 1.0 / 60 + 1e-6);
        // For a first wake at 0.5 s the answer must lie between 0.45 and 0.4833 s, give or take
        // the rounding margin.
        EXPECT_GE(due, c.firstWake - 3.0 / 60 - 1e-6);
        // Rounded rather than cut off, because a product such as 0.2 * 60 need not be exact in
        // floating point. It gives frame 12; for 1.75 s it gives 105.
        const int callFrame = int(std::lround(c.callAt * 60));
        // One frame has already run, so this stops one frame before the callback and the single
        // step after it must fire it.
        Step(callFrame - 2);
        EXPECT_EQ(calls, 0);
        Step();
        EXPECT_EQ(calls, 1) << "what it calls runs in time";
    }
    // A generic tween may change anything; an active node is drawn.
    engine::tween::KillAll();
    float value = 0;
    engine::tween::Float([&] { return value; }, [&](float v) { value = v; }, 1, 5);
    Step();
    // 0 means that the loop may not sleep at all, although this tween has 5 s to run.
    EXPECT_EQ(Eng().SecondsUntilDue(), 0);
    engine::tween::KillAll();
    engine::tween::ScaleX(&pot, -1, 5).SetLoops(-1, LoopType::Yoyo);
    Step();
    // The endless tween of the inactive node asks for no frame, so the loop may sleep for long.
    EXPECT_GT(Eng().SecondsUntilDue(), 1);
    pot.SetActive(true);
    // Activation takes effect with no frame in between: the same tween, still running, now needs a
    // frame at once.
    EXPECT_EQ(Eng().SecondsUntilDue(), 0);
}
