// The rect transform of a node: anchors, pivot, size and position in the parent's rect, and the
// node's corners, rect and pivot in canvas coordinates after scale and rotation.
#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace engine {

// Resolves a node's rect from its anchors and its parent's size, in a local space whose origin is
// the pivot and whose y axis points up, and carries it to canvas space, where y points down. Sizes
// recurse through the parents to the canvas size at a root. LocalToWorld recurses the same way to
// compose transforms, and the corner, bounds, pivot and hit queries build on it. Results are
// computed afresh from the fields on each call, so a changed anchor, scale or parent shows at
// once.
void Node::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

Vec2 Node::OffsetMin() const { return anchoredPosition - sizeDelta.Scaled(pivot); }
Vec2 Node::OffsetMax() const {
    return anchoredPosition + sizeDelta.Scaled(Vec2{1 - pivot.x, 1 - pivot.y});
}

// The opposite offset is read first, because it depends on both fields changed here, and so stays
// fixed. With pivot 0.5, position 0 and sizeDelta 100 the max is 50; v = -30 gives sizeDelta 80
// and position 10, and the max is still 10 + 40 = 50.
void Node::SetOffsetMin(Vec2 v) {
    Vec2 max = OffsetMax();
    sizeDelta = max - v;
    anchoredPosition = v + sizeDelta.Scaled(pivot);
}

void Node::SetOffsetMax(Vec2 v) {
    Vec2 min = OffsetMin();
    sizeDelta = v - min;
    anchoredPosition = min + sizeDelta.Scaled(pivot);
}

// Solves RectSize for sizeDelta: anchors 0 to 1 in a parent 800 wide need sizeDelta -200 for a
// size of 600. An axis other than 0 means y.
void Node::SetSizeWithCurrentAnchors(int axis, float size) {
    Vec2 ps = ParentSize();
    if (axis == 0)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * ps.x;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * ps.y;
}

Vec2 Node::ParentSize() const {
    return parent_ ? parent_->RectSize() : Vec2{canvas::kWidth, canvas::kHeight};
}

// Measured from the parent's pivot, the origin of the space children are placed in: a parent 200
// wide with pivot 0.5 gives -100.
Vec2 Node::ParentRectMin() const {
    if (!parent_) return {0, 0};
    Vec2 ps = parent_->RectSize();
    return {-parent_->pivot.x * ps.x, -parent_->pivot.y * ps.y};
}

Vec2 Node::RectSize() const {
    Vec2 ps = ParentSize();
    return {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
}

Rect Node::LocalRect() const {
    Vec2 s = RectSize();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

namespace {
// Quarter turns get exact values, since std::cos of a rounded pi / 2 is not quite zero and would
// tilt edges that should stay axis-aligned.
void SinCosDeg(float deg, double& s, double& c) {
    double q = deg / 90.0;
    double r = std::round(q);
    if (std::fabs(q - r) < 1e-9) {
        long k = static_cast<long>(r) % 4;
        // The remainder keeps the sign of r: -90 degrees gives k = -1, moved to 3, so s = -1 and c
        // = 0.
        if (k < 0) k += 4;
        static const double kS[4] = {0, 1, 0, -1};
        static const double kC[4] = {1, 0, -1, 0};
        s = kS[k];
        c = kC[k];
        return;
    }
    double rad = deg * 3.14159265358979323846 / 180.0;
    s = std::sin(rad);
    c = std::cos(rad);
}
}  // namespace

Node::Affine Node::LocalToWorld() const {
    Vec2 ps = ParentSize();
    Vec2 prmin = ParentRectMin();
    Vec2 amin{prmin.x + anchorMin.x * ps.x, prmin.y + anchorMin.y * ps.y};
    Vec2 amax{prmin.x + anchorMax.x * ps.x, prmin.y + anchorMax.y * ps.y};
    // anchoredPosition counts from the point at the pivot's fraction between the anchors: anchors
    // at -100 and 100 with pivot 0.25 give -50.
    Vec2 ref{amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
    Vec2 pos = ref + anchoredPosition;
    double s, c;
    SinCosDeg(localRotationZ, s, c);
    Affine l;
    l.a = static_cast<float>(c * localScale.x);
    l.b = static_cast<float>(s * localScale.x);
    l.c = static_cast<float>(-s * localScale.y);
    l.d = static_cast<float>(c * localScale.y);
    l.tx = pos.x;
    l.ty = pos.y;
    if (!parent_) return l;
    Affine p = parent_->LocalToWorld();
    Affine m;
    // Parent times local, so a point goes through this node's scale, rotation and offset before
    // the parent's.
    m.a = p.a * l.a + p.c * l.b;
    m.b = p.b * l.a + p.d * l.b;
    m.c = p.a * l.c + p.c * l.d;
    m.d = p.b * l.c + p.d * l.d;
    m.tx = p.a * l.tx + p.c * l.ty + p.tx;
    m.ty = p.b * l.tx + p.d * l.ty + p.ty;
    return m;
}

namespace {
Vec2 WorldToCanvas(Vec2 w) { return {w.x, canvas::kHeight - w.y}; }
}  // namespace

std::array<Vec2, 4> Node::WorldCorners() const {
    Affine m = LocalToWorld();
    Rect r = LocalRect();
    Vec2 mn{r.x, r.y}, mx{r.x + r.w, r.y + r.h};
    return {WorldToCanvas(m.Apply({mn.x, mn.y})), WorldToCanvas(m.Apply({mn.x, mx.y})),
            WorldToCanvas(m.Apply({mx.x, mx.y})), WorldToCanvas(m.Apply({mx.x, mn.y}))};
}

Rect Node::WorldRect() const {
    auto c = WorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // All four corners are needed, since rotation or a negative scale can make any of them the
    // extreme one.
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 Node::WorldPivot() const {
    Affine m = LocalToWorld();
    return WorldToCanvas({m.tx, m.ty});
}

float Node::WorldRotationZ() const {
    float r = 0;
    for (const Node* n = this; n; n = n->parent_) r += n->localRotationZ;
    return r;
}

Vec2 Node::LossyScale() const {
    Vec2 s{1, 1};
    for (const Node* n = this; n; n = n->parent_) s = s.Scaled({n->localScale.x, n->localScale.y});
    return s;
}

float Node::WorldAlpha() const {
    float a = 1;
    for (const Node* n = this; n; n = n->parent_) a *= n->alpha;
    return a;
}

Vec2 Node::LocalToCanvas(Vec2 local) const { return WorldToCanvas(LocalToWorld().Apply(local)); }

Vec2 Node::CanvasToLocal(Vec2 p) const {
    Affine m = LocalToWorld();
    Vec2 w{p.x, canvas::kHeight - p.y};
    float det = m.a * m.d - m.b * m.c;
    // A zero scale on an axis leaves no inverse. The infinite result fails the upper-bound tests
    // in ContainsCanvasPoint, so such a node is not hit.
    if (std::fabs(det) < 1e-12f) return {INFINITY, INFINITY};
    float dx = w.x - m.tx, dy = w.y - m.ty;
    return {(m.d * dx - m.c * dy) / det, (-m.b * dx + m.a * dy) / det};
}

bool Node::ContainsCanvasPoint(Vec2 p) const {
    Vec2 l = CanvasToLocal(p);
    Rect r = LocalRect();
    // A negative sizeDelta can make the size negative, so the edges are sorted first. The upper
    // edges are excluded, so rects that share an edge do not both claim a point on it.
    float x0 = std::min(r.x, r.x + r.w), x1 = std::max(r.x, r.x + r.w);
    float y0 = std::min(r.y, r.y + r.h), y1 = std::max(r.y, r.y + r.h);
    return l.x >= x0 && l.x < x1 && l.y >= y0 && l.y < y1;
}

}  // namespace engine
