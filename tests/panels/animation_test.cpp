/*
 * Checks the ready-made tween components by running the engine in fixed steps and comparing a
 * node's scale, position or rotation with the expected curve. A test attaches a component, reads
 * the length of one pass and of the whole animation, then steps to chosen times. Components that
 * build when enabled are configured while their node is inactive; those that build at start get
 * one extra frame before counting begins. Times within a run must not decrease, because the engine
 * is only stepped forward.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "ui/tween_animations.h"

namespace Trelvani {
namespace {

using engine::Ease;
using engine::EaseEvaluate;

// Converts seconds to steps at 60 per second. Rounding matters: 0.9f * 60 is slightly below 54 and
// would be cut to 53.
int Frames(float seconds) { return int(std::lround(seconds * 60.0)); }

// Each test gets a fresh engine. played_ counts the steps since the animation under test was
// built, so it must be reset whenever another one is built.
class AnimationTest : public ::testing::Test {
protected:
    // A node whose component of type T is enabled (and so built, for the components that build
    // on enabling) only after `setup` has set its fields.
    template <typename T, typename Setup>
    T* Attach(engine::Node& n, Setup setup) {
        n.SetActive(false);
        T* c = n.AddComponent<T>();
        setup(*c);
        n.SetActive(true);
        return c;
    }
    // Advances to `seconds` after the animation was built.
    void At(float seconds) {
        const int target = Frames(seconds);
        // ASSERT leaves only this helper, not the calling test, so later checks still run, at the
        // old time.
        ASSERT_GE(target, played_);
        // Runs only the difference: At(0.5f) after At(0.25f) plays 30 - 15 = 15 steps.
        engine_.RunFixedStep(target - played_);
        played_ = target;
    }
    // Components that build at start do so in the next frame; count from there.
    void StartNow() {
        engine_.RunFixedStep(1);
        played_ = 0;
    }

    engine::Engine engine_;
    int played_ = 0;
};

TEST_F(AnimationTest, FlipAnimationFlipsAndWaitsEndlessly) {
    engine::Node& n = engine_.Root().AddChild("Flip");
    auto* flip = Attach<FlipAnimation>(n, [](FlipAnimation&) {});
    // Flip, hold, flip back, wait: 6.9 s for one pass.
    EXPECT_NEAR(flip->Animation().Duration(), 0.5f + 0.4f + 0.5f + 5.5f, 1e-4f);
    EXPECT_FLOAT_EQ(flip->Animation().Duration(true), -1.0f);  // endless
    At(0.25f);
    // Half way through the first flip. The scale runs from 1 to -1, a distance of 2, so an eased
    // progress e gives 1 - 2e.
    EXPECT_NEAR(n.localScale.x, 1 - 2 * EaseEvaluate(Ease::OutQuad, 0.5f), 1e-4f);
    At(0.5f);
    EXPECT_FLOAT_EQ(n.localScale.x, -1.0f);
    At(0.9f);
    EXPECT_FLOAT_EQ(n.localScale.x, -1.0f);
    At(1.4f);
    EXPECT_FLOAT_EQ(n.localScale.x, 1.0f);
    At(6.9f);
    EXPECT_FLOAT_EQ(n.localScale.x, 1.0f);
    At(6.9f + 0.5f);  // restarted: flipped again
    EXPECT_FLOAT_EQ(n.localScale.x, -1.0f);
    EXPECT_FLOAT_EQ(n.localScale.y, 1.0f);
}

TEST_F(AnimationTest, FloatingTweenRisesByItsPowerAndBackEndlessly) {
    engine::Node& n = engine_.Root().AddChild("Float");
    n.anchoredPosition = {5, 100};
    auto* f = Attach<FloatingTween>(n, [](FloatingTween& c) { c._jumpPower = 20; });
    EXPECT_FLOAT_EQ(f->Animation().Duration(true), -1.0f);
    At(0.5f);
    EXPECT_FLOAT_EQ(n.anchoredPosition.y, 120.0f);
    At(0.6f);  // yoyo: on the way back
    // The way back replays the curve in reverse: at 0.6 s, 0.4 s of the 0.5 s pass remain, so the
    // curve is read at 0.8.
    EXPECT_NEAR(n.anchoredPosition.y, 100 + 20 * EaseEvaluate(Ease::OutQuad, 0.8f), 1e-3f);
    At(1.0f);
    EXPECT_FLOAT_EQ(n.anchoredPosition.y, 100.0f);
    // 10.5 s is 21 passes of 0.5 s; an odd number ends at the top.
    At(10.5f);
    EXPECT_FLOAT_EQ(n.anchoredPosition.y, 120.0f);
    EXPECT_FLOAT_EQ(n.anchoredPosition.x, 5.0f);
}

TEST_F(AnimationTest, JumpTweenJumpsTwiceThenWaitsItsInterval) {
    engine::Node& n = engine_.Root().AddChild("Jump");
    n.anchoredPosition = {7, 50};
    auto* j = Attach<JumpTween>(n, [](JumpTween& c) { c._jumpPower = 30; });  // interval: default 4
    EXPECT_NEAR(j->Animation().Duration(), 0.5f + 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(j->Animation().Duration(true), -1.0f);

    // One loop is 0.5 s of jumping and 4 s of waiting, so the second starts at 4.5 s.
    for (float loopStart : {0.0f, 4.5f}) {  // the first pass and the restarted one
        std::vector<float> ys;
        for (int f = 0; f <= Frames(0.5f); ++f) {
            At(loopStart + f / 60.0f);
            ys.push_back(n.anchoredPosition.y);
            EXPECT_GE(n.anchoredPosition.y, 50.0f - 1e-3f);
            EXPECT_LE(n.anchoredPosition.y, 80.0f + 1e-3f);
            EXPECT_FLOAT_EQ(n.anchoredPosition.x, 7.0f);
        }
        int peaks = 0;
        // A peak is higher than the frame before and at least as high as the one after, so a top
        // spread over two equal frames counts once. The bound of 75 admits only heights near the
        // full 80.
        for (std::size_t i = 1; i + 1 < ys.size(); ++i)
            peaks += ys[i] > ys[i - 1] && ys[i] >= ys[i + 1] && ys[i] > 75;
        EXPECT_EQ(peaks, 2) << "loop from " << loopStart;
        // Sample 15 of 0 to 30, where the first 0.25 s jump has landed and the second begins.
        EXPECT_NEAR(ys[Frames(0.25f)], 50.0f, 1e-3f);  // down between the jumps
        EXPECT_NEAR(ys.back(), 50.0f, 1e-3f);
        At(loopStart + 2.5f);  // waiting
        EXPECT_NEAR(n.anchoredPosition.y, 50.0f, 1e-3f);
    }
}

TEST_F(AnimationTest, MoveLeftRightSwaysInWholeUnitsEndlessly) {
    engine::Node& n = engine_.Root().AddChild("Sway");
    n.anchoredPosition = {10, 3};
    auto* m = n.AddComponent<MoveLeftRight>();  // defaults: 3 units in 1 s
    StartNow();
    EXPECT_FLOAT_EQ(m->Animation().Duration(), 1.0f);
    EXPECT_FLOAT_EQ(m->Animation().Duration(true), -1.0f);
    float prev = n.anchoredPosition.x;
    for (int f = 1; f <= Frames(2.0f); ++f) {
        At(f / 60.0f);
        const float x = n.anchoredPosition.x;
        // x may only take the values 10, 11, 12 and 13, so many neighbouring frames are equal; the
        // direction checks below therefore allow equality.
        EXPECT_FLOAT_EQ(x, std::round(x)) << "frame " << f;
        // The first 60 frames go right, the next 60 go left.
        if (f <= 60) {
            EXPECT_GE(x, prev);
        } else {
            EXPECT_LE(x, prev);
        }
        prev = x;
        if (f == 60) {
            EXPECT_FLOAT_EQ(x, 13.0f);
        }
    }
    EXPECT_FLOAT_EQ(n.anchoredPosition.x, 10.0f);  // yoyo: back after two passes
    EXPECT_FLOAT_EQ(n.anchoredPosition.y, 3.0f);
}

TEST_F(AnimationTest, RotateLoopTweenTurnsTheShortestWayWithItsLoopKind) {
    // Angles are compared as stored, without wrapping, so end can lie above 360 or below -180.
    struct Case {
        float start;
        float toZ;
        engine::LoopType loop;
        float end;        // the angle the pass turns to
        float atOnePass;  // after exactly one pass: yoyo is at the end, restart back at the start
    };
    // The end is the start plus the shortest signed turn. From 10 to 350 the direct difference is
    // 340, so the turn is -20 and the end -10; from -170 to 170 it is again -20, ending at -190.
    const Case cases[] = {
        {0, 9, engine::LoopType::Yoyo, 9, 9},        // the defaults
        {350, 9, engine::LoopType::Yoyo, 369, 369},  // through 360, not back through 180
        {10, 350, engine::LoopType::Restart, -10, 10},
        {0, -90, engine::LoopType::Restart, -90, 0},
        {-170, 170, engine::LoopType::Yoyo, -190, -190},
    };
    // Eased progress one frame before the end of a 30-frame pass, the last moment at which both
    // loop kinds agree.
    const float nearEnd = EaseEvaluate(Ease::OutQuad, 29 / 30.0f);
    for (const auto& c : cases) {
        engine::Node& n = engine_.Root().AddChild("Rotate");
        n.localRotationZ = c.start;
        auto* r = n.AddComponent<RotateLoopTween>();
        // A target of 9 is left unset, so those cases also test the component's default.
        if (c.toZ != 9) r->_toVector = {0, 0, c.toZ};
        r->_loopType = c.loop;
        StartNow();
        EXPECT_FLOAT_EQ(r->Animation().Duration(), 0.5f);  // default duration
        EXPECT_FLOAT_EQ(r->Animation().Duration(true), -1.0f);
        for (int f = 1; f < Frames(0.5f); ++f) {
            At(f / 60.0f);
            // No frame may be further from the start than the end is, which rules out the long way
            // round.
            EXPECT_LE(std::fabs(n.localRotationZ - c.start), std::fabs(c.end - c.start) + 1e-3f)
                << c.start;
        }
        EXPECT_NEAR(n.localRotationZ, c.start + (c.end - c.start) * nearEnd, 1e-3f) << c.start;
        At(0.5f);
        EXPECT_NEAR(n.localRotationZ, c.atOnePass, 1e-3f) << c.start;
        At(1.0f);  // two passes: both kinds are back at the start
        EXPECT_NEAR(n.localRotationZ, c.start, 1e-3f) << c.start;
        // Removes the node so that each case runs with only its own animation.
        n.Destroy();
    }
}

TEST_F(AnimationTest, RotateLoopWithIntervalTweenTurnsTwiceThenWaits) {
    engine::Node& n = engine_.Root().AddChild("RotateTwice");
    auto* r = n.AddComponent<RotateLoopWithIntervalTween>();
    // Opposite to the default first target, so the two turns can be told apart.
    r->_toVector2 = {0, 0, -9};
    StartNow();
    EXPECT_NEAR(r->Animation().Duration(), 0.5f + 0.5f + 0.5f, 1e-4f);  // defaults
    EXPECT_FLOAT_EQ(r->Animation().Duration(true), -1.0f);
    // The last four samples are the first four shifted by one 1.5 s pass. At 1.5 and 3.0 the
    // restart puts the angle back to 0.
    const struct {
        float t, z;
    } samples[] = {{0.5f, 9}, {1.0f, -9}, {1.4f, -9}, {1.5f, 0},
                   {2.0f, 9}, {2.5f, -9}, {2.9f, -9}, {3.0f, 0}};
    for (const auto& s : samples) {
        At(s.t);
        EXPECT_NEAR(n.localRotationZ, s.z, 1e-3f) << "t " << s.t;
    }

    // Both defaults point at the same angle: it turns once and then holds.
    engine::Node& same = engine_.Root().AddChild("RotateSame");
    same.AddComponent<RotateLoopWithIntervalTween>();
    StartNow();
    At(0.5f);
    EXPECT_NEAR(same.localRotationZ, 9, 1e-3f);
    At(1.0f);
    EXPECT_NEAR(same.localRotationZ, 9, 1e-3f);
}

TEST_F(AnimationTest, SimpleZoomTweenGrowsFromNothingOnceAfterItsDelay) {
    engine::Node& n = engine_.Root().AddChild("Zoom");
    auto* z = Attach<SimpleZoomTween>(n, [](SimpleZoomTween& c) { c.SetDelayStart(0.25f); });
    // Checked before any step: the scale is already zero on enabling, so the node does not show at
    // full size during the delay.
    EXPECT_EQ(n.localScale, (engine::Vec3{0, 0, 0}));
    EXPECT_FLOAT_EQ(z->Animation().Duration(true), 0.25f + 0.5f);  // once
    At(0.25f);
    EXPECT_FLOAT_EQ(n.localScale.x, 0.0f);
    At(0.5f);
    // 0.5 s is 0.25 s of delay plus half of the 0.5 s growth.
    EXPECT_NEAR(n.localScale.x, EaseEvaluate(Ease::InQuad, 0.5f), 1e-4f);
    At(0.75f);
    EXPECT_EQ(n.localScale, (engine::Vec3{1, 1, 1}));
    At(2.0f);
    EXPECT_EQ(n.localScale, (engine::Vec3{1, 1, 1}));
    EXPECT_FALSE(z->Animation().IsActive());

    // The new delay applies from the next enabling.
    z->SetDelayStart(0);
    n.SetActive(false);
    n.SetActive(true);
    // This component builds on enabling, so counting restarts here without the extra frame of
    // StartNow.
    played_ = 0;
    EXPECT_EQ(n.localScale, (engine::Vec3{0, 0, 0}));
    // With no delay it is complete at 0.5 s, where the first run was only half way.
    At(0.5f);
    EXPECT_EQ(n.localScale, (engine::Vec3{1, 1, 1}));
}

TEST_F(AnimationTest, ZoomTweenBouncesToItsScaleAndBackEndlessly) {
    engine::Node& n = engine_.Root().AddChild("Pulse");
    auto* z = n.AddComponent<ZoomTween>();  // defaults: (1.1, 1.1, 0) in 1 s
    StartNow();
    EXPECT_FLOAT_EQ(z->Animation().Duration(), 1.0f);
    EXPECT_FLOAT_EQ(z->Animation().Duration(true), -1.0f);
    At(0.5f);
    EXPECT_NEAR(n.localScale.x, 1 + 0.1f * EaseEvaluate(Ease::InBounce, 0.5f), 1e-4f);
    At(1.0f);
    EXPECT_NEAR(n.localScale.x, 1.1f, 1e-5f);
    EXPECT_NEAR(n.localScale.y, 1.1f, 1e-5f);
    // The default target has z = 0, so z shrinks from 1 while x and y grow.
    EXPECT_NEAR(n.localScale.z, 0.0f, 1e-5f);
    At(1.25f);  // yoyo: on the way back
    // A quarter of the way back, so the curve is read at 0.75.
    EXPECT_NEAR(n.localScale.x, 1 + 0.1f * EaseEvaluate(Ease::InBounce, 0.75f), 1e-4f);
    At(2.0f);
    EXPECT_EQ(n.localScale, (engine::Vec3{1, 1, 1}));
    // The end of the third pass, again at the far scale.
    At(3.0f);
    EXPECT_NEAR(n.localScale.x, 1.1f, 1e-5f);
}

}  // namespace
}  // namespace Trelvani
