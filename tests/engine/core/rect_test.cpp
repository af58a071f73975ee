// World rects in canvas units (720 x 1280, origin top-left, y down) for anchors, pivot, scale
// and rotation of the rect transform.
#include <cmath>

#include "core_test_util.h"

using coretest::CoreTest;
using engine::Rect;
using engine::Vec2;

namespace {

// Checks how anchors, pivot, offset, size, scale and rotation combine into a node's rectangle on
// the canvas. The table test writes one Layout onto a parent and another onto its child, then
// compares the child's WorldRect with a rectangle worked out by hand. Layout values count y
// upwards, with anchor y 1 at the parent's top, while results count y downwards, so vertical signs
// flip between the two. The other tests cover rotated corners and point conversion, offsets and
// inherited values, and a node laid out with no engine running.
class RectTest : public CoreTest {};

struct Layout {
    // Same values as a new node has, so a case can name just the fields it is about: {.rot = 45}
    // is still a centred 100 x 100 square.
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f}, pos{0, 0}, size{100, 100};
    engine::Vec3 scale{1, 1, 1};
    float rot = 0;
    void Apply(engine::Node& n) const {
        n.anchorMin = anchorMin;
        n.anchorMax = anchorMax;
        n.pivot = pivot;
        n.anchoredPosition = pos;
        n.sizeDelta = size;
        n.localScale = scale;
        n.localRotationZ = rot;
    }
};

struct RectCase {
    const char* name;
    Layout parent;  // applied to a parent under the canvas-sized scene root
    Layout child;
    // Axis-aligned box around the transformed corners, so a 200 x 100 node turned by 90 degrees is
    // expected as 100 x 200.
    Rect expected;  // the child's WorldRect
};

// The "full" parent fills the canvas.
const Layout kFull{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
constexpr float kD = 70.710678f;  // 100 / sqrt(2) / ... half-diagonal of a 100 x 100 square

// The nested row, traced: the panel's top-left is (20, 30) and its size 400 x 300, so its
// bottom-right is (420, 330). The child's offset (-10, 10) puts its pivot at (410, 320), and 50 x
// 50 up and left of that starts at (360, 270). In the scaled row the parent's 0.5 halves the
// child's offset as well as its size: centre (410, 640), top-left (385, 615).
const RectCase kRectCases[] = {
    {"centred default", kFull, {}, {310, 590, 100, 100}},
    {"top-left anchor and pivot",
     kFull,
     {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 50}},
     {10, 20, 200, 50}},
    {"bottom-left", kFull, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 40}}, {0, 1240, 100, 40}},
    {"stretch with insets",
     kFull,
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -100}},
     {20, 50, 680, 1180}},
    {"bottom stretch", kFull, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100}}, {0, 1180, 720, 100}},
    {"pivot offset moves the rect",
     kFull,
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {0, 0}, {100, 100}},
     {260, 540, 100, 100}},
    {"scale about the pivot", kFull, {.scale = {2, 2, 1}}, {260, 540, 200, 200}},
    {"scale about a corner pivot",
     kFull,
     {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100}, {2, 2, 1}},
     {0, 0, 200, 200}},
    {"rotate 90", kFull, {.size = {200, 100}, .rot = 90}, {310, 540, 100, 200}},
    {"rotate 45", kFull, {.rot = 45}, {360 - kD, 640 - kD, 2 * kD, 2 * kD}},
    {"rotate 90 about a corner: counter-clockwise",
     kFull,
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}, {1, 1, 1}, 90},
     {310, 540, 50, 100}},
    {"nested bottom-right in a top-left panel",
     {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {400, 300}},
     {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50}},
     {360, 270, 50, 50}},
    {"scaled parent",
     {.size = {100, 100}, .scale = {0.5f, 0.5f, 1}},
     {.pos = {100, 0}},
     {385, 615, 50, 50}},
    {"rotated parent", {.rot = 90}, {.pos = {100, 0}, .size = {100, 20}}, {350, 490, 20, 100}},
    {"z scale does not affect layout", kFull, {.scale = {1, 1, 7}}, {310, 590, 100, 100}},
};

TEST_F(RectTest, WorldRects) {
    for (const auto& c : kRectCases) {
        SCOPED_TRACE(c.name);
        auto& p = Root().AddChild("P");
        c.parent.Apply(p);
        auto& n = p.AddChild("N");
        c.child.Apply(n);
        Rect r = n.WorldRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-3);
        EXPECT_NEAR(r.y, c.expected.y, 1e-3);
        EXPECT_NEAR(r.w, c.expected.w, 1e-3);
        EXPECT_NEAR(r.h, c.expected.h, 1e-3);
        // Removes the pair before the next case adds its own "P"; p and n dangle from here on, but
        // r is a copy.
        engine::DestroyImmediate(&p);
    }
}

TEST_F(RectTest, CornersHitTestAndConversions) {
    auto& n = Root().AddChild("N");
    n.pivot = {0, 0};
    n.sizeDelta = {100, 50};
    n.localRotationZ = 90;
    auto c = n.WorldCorners();  // bottom-left, top-left, top-right, bottom-right of the node
    EXPECT_NEAR(c[0].x, 360, 1e-3);
    EXPECT_NEAR(c[0].y, 640, 1e-3);
    EXPECT_NEAR(c[1].x, 310, 1e-3);  // the node's "up" points left after +90 degrees
    EXPECT_NEAR(c[1].y, 640, 1e-3);
    EXPECT_NEAR(c[3].x, 360, 1e-3);  // its "right" points up the screen
    EXPECT_NEAR(c[3].y, 540, 1e-3);
    // Along the turned axes this point is 40 to the right and 20 up from the pivot, inside 100 x
    // 50. The next one is 20 below the bottom edge, though it would be a hit if the rotation were
    // ignored.
    EXPECT_TRUE(n.ContainsCanvasPoint({340, 600}));
    EXPECT_FALSE(n.ContainsCanvasPoint({380, 600}));
    EXPECT_FALSE(n.ContainsCanvasPoint({340, 660}));
    Vec2 local = n.CanvasToLocal({335, 590});
    // 640 - 590 = 50 along the node's right and 360 - 335 = 25 along its up.
    EXPECT_NEAR(local.x, 50, 1e-3);
    EXPECT_NEAR(local.y, 25, 1e-3);
    Vec2 back = n.LocalToCanvas(local);
    EXPECT_NEAR(back.x, 335, 1e-3);
    EXPECT_NEAR(back.y, 590, 1e-3);
    EXPECT_NEAR(n.WorldPivot().x, 360, 1e-3);
    EXPECT_NEAR(n.WorldPivot().y, 640, 1e-3);
}

TEST_F(RectTest, SizesOffsetsAndGroupValues) {
    auto& p = Root().AddChild("P");
    p.sizeDelta = {400, 200};
    p.alpha = 0.5f;
    p.localScale = {2, 3, 1};
    p.localRotationZ = 10;
    auto& n = p.AddChild("N");
    n.Stretch();
    EXPECT_EQ(n.RectSize(), (Vec2{400, 200}));
    n.SetOffsetMin({10, 20});
    n.SetOffsetMax({-30, -40});
    // 400 - 10 - 30 = 360 and 200 - 20 - 40 = 140: the parent's scale and rotation play no part in
    // RectSize.
    EXPECT_EQ(n.RectSize(), (Vec2{360, 140}));
    EXPECT_EQ(n.OffsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(n.OffsetMax(), (Vec2{-30, -40}));
    // Axis 0 is x. The anchors still stretch, so the width has to come out as 100 whatever the
    // parent's 400.
    n.SetSizeWithCurrentAnchors(0, 100);
    EXPECT_FLOAT_EQ(n.RectSize().x, 100);
    n.alpha = 0.5f;
    n.localScale = {0.5f, 1, 1};
    n.localRotationZ = 5;
    EXPECT_FLOAT_EQ(n.WorldAlpha(), 0.25f);
    // Scales multiply per axis, 2 * 0.5 and 3 * 1, with the child's 5 degree turn left out of
    // account; rotations simply add up.
    EXPECT_EQ(n.LossyScale(), (Vec2{1, 3}));
    EXPECT_FLOAT_EQ(n.WorldRotationZ(), 15);
    // A new child has the defaults of a new node.
    auto& d = Root().AddChild("D");
    EXPECT_EQ(d.sizeDelta, (Vec2{100, 100}));
    EXPECT_EQ(d.pivot, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(d.localScale, (engine::Vec3{1, 1, 1}));
    EXPECT_FLOAT_EQ(d.alpha, 1);
}

// Uses no fixture: a node without a parent takes the 720 x 1280 canvas as its parent area.
TEST(DetachedNodeTest, LaysOutOnTheCanvasWithoutAnEngine) {
    engine::Node n("Free");
    n.Stretch();
    EXPECT_EQ(n.WorldRect(), (Rect{0, 0, 720, 1280}));
    auto& c = n.AddChild("C");
    EXPECT_EQ(c.WorldRect(), (Rect{310, 590, 100, 100}));
    EXPECT_FALSE(c.InWorld());
}

}  // namespace
