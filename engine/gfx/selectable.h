#pragma once
// Selectable: what the interactive controls (buttons, toggles, input fields) share.
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "engine/gfx/color.h"
#include "engine/gfx/graphic.h"
#include "engine/gfx/input.h"

namespace engine {

// Base of the interactive controls: interactable flag and the pressed / disabled look, which
// tints `targetGraphic` (the node's Image unless set).
class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Weak<Graphic> targetGraphic;
    Color pressedTint = Color{200, 200, 200, 255};
    Color disabledTint = Color{160, 160, 160, 180};

    bool Pressed() const { return pressed_; }
    void Awake() override;
    void Update(float dt) override;
    void OnDisable() override;
    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;

protected:
    bool Usable() const;
    bool pressed_ = false;
};

}  // namespace engine
