#pragma once
// ScrollRect: a vertical scroll view (drag, wheel, inertia) over a clipped viewport.
#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "engine/gfx/input.h"

namespace engine {

class Node;

// A vertical scroll view: `content` (a child of `viewport`, its top at the viewport's top) moves
// up and down by drag, wheel and inertia. verticalNormalizedPosition is 1 at the top and 0 at the
// bottom; while the content fits in the viewport it reads 1.
class ScrollRect : public Component, public PointerHandler {
    NARVO_COMPONENT(ScrollRect)
public:
    Weak<Node> content;
    Weak<Node> viewport;  // the node's own rect when unset
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 60.0f;  // canvas units per wheel step
    Event<float> onValueChanged;      // the normalized position

    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    // Scrolled distance from the top, canvas units, and the most it can be.
    float Offset();
    float MaxOffset();
    void SetOffset(float offset);
    void StopMovement() { velocity_ = 0; }

    void Awake() override;
    void Update(float dt) override;
    bool WantsDrag() const override { return true; }
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    bool WantsScroll() const override { return true; }
    void OnScroll(PointerEvent& e) override;

private:
    Node* Viewport();
    bool dragging_ = false;
    float velocity_ = 0;
    float lastDragDelta_ = 0;
};

}  // namespace engine
