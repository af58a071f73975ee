/*
 * Scrolls a content node vertically behind a masked viewport. The offset isn't stored but measured
 * from the two nodes' world rects, and dragging, wheel input, inertia and direct positioning all
 * go through SetOffset, which clamps it and reports changes. Drag events leave a velocity that
 * Update spends once the drag has ended.
 */
#include "engine/gfx/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/gfx/rect_mask.h"

namespace engine {

void ScrollRect::Awake() {
    Node* vp = Viewport();
    if (vp && !vp->GetComponent<RectMask>()) vp->AddComponent<RectMask>();
}

Node* ScrollRect::Viewport() {
    if (Node* v = viewport.Get()) return v;
    return node();
}

// Zero when the content fits: content 2000 high in an 800 viewport gives 1200, in a 2400 viewport
// 0.
float ScrollRect::MaxOffset() {
    Node* c = content.Get();
    Node* v = Viewport();
    if (!c || !v) return 0;
    return std::max(0.f, c->WorldRect().h - v->WorldRect().h);
}

float ScrollRect::Offset() {
    Node* c = content.Get();
    Node* v = Viewport();
    if (!c || !v) return 0;
    return v->WorldRect().y - c->WorldRect().y;
}

void ScrollRect::SetOffset(float offset) {
    Node* c = content.Get();
    if (!c) return;
    float before = Offset();
    float o = std::clamp(offset, 0.f, MaxOffset());
    // Content is anchored at the viewport's top with its pivot at its top: y-up position is the
    // scrolled distance.
    c->anchoredPosition.y += o - before;
    if (std::fabs(o - before) > 1e-4f) onValueChanged.Invoke(VerticalNormalizedPosition());
}

// 1 is the top and 0 the bottom: offset 300 of 1200 gives 0.75. Content that can't scroll counts
// as top.
float ScrollRect::VerticalNormalizedPosition() {
    float max = MaxOffset();
    if (max <= 0) return 1.0f;
    return std::clamp(1.0f - Offset() / max, 0.f, 1.f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    velocity_ = 0;
    SetOffset((1.0f - std::clamp(value, 0.f, 1.f)) * MaxOffset());
}

void ScrollRect::Update(float dt) {
    if (!dragging_ && inertia && std::fabs(velocity_) > 1.0f && dt > 0) {
        float before = Offset();
        SetOffset(before + velocity_ * dt);
        if (Offset() == before) velocity_ = 0;  // at an end
        // The rate is the share of velocity left after one second, so decay doesn't depend on
        // frame length: 0.25 over half a second leaves 0.5.
        velocity_ *= std::pow(decelerationRate, dt);
    } else if (!dragging_) {
        velocity_ = 0;
        // Content that shrank may leave the offset past the end.
        if (Offset() > MaxOffset() + 0.5f || Offset() < -0.5f) SetOffset(Offset());
    }
}

void ScrollRect::OnBeginDrag(PointerEvent&) {
    dragging_ = true;
    velocity_ = 0;
}

void ScrollRect::OnDrag(PointerEvent& e) {
    if (!vertical) return;
    SetOffset(Offset() - e.delta.y);
    lastDragDelta_ = -e.delta.y;
}

void ScrollRect::OnEndDrag(PointerEvent&) {
    dragging_ = false;
    // Treats the last drag step as one sixtieth of a second: 5 units become 300 per second.
    velocity_ = inertia ? lastDragDelta_ * 60.0f : 0;
    lastDragDelta_ = 0;
}

void ScrollRect::OnScroll(PointerEvent& e) {
    if (!vertical) return;
    velocity_ = 0;
    SetOffset(Offset() - e.scroll * scrollSensitivity);
}

}  // namespace engine
