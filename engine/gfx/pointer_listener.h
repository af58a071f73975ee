#pragma once
// PointerListener: pointer events as engine events, for game code that only listens.
#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/gfx/input.h"

namespace engine {

// Pointer events as events, for components that only listen (the pointer-down position is the
// screen position).
class PointerListener : public Component, public PointerHandler {
    NARVO_COMPONENT(PointerListener)
public:
    Event<Vec2f> onPointerDown;
    Event<Vec2f> onPointerUp;
    Event<Vec2f> onClick;
    void OnPointerDown(PointerEvent& e) override { onPointerDown.Invoke(e.position); }
    void OnPointerUp(PointerEvent& e) override { onPointerUp.Invoke(e.position); }
    void OnPointerClick(PointerEvent& e) override { onClick.Invoke(e.position); }
};

}  // namespace engine
