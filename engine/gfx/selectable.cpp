/*
 * Pointer events only set or clear pressed_; Update derives the graphic's tint from that flag and
 * interactable.
 */
#include "engine/gfx/selectable.h"

#include "engine/core/node.h"
#include "engine/gfx/image.h"

namespace engine {

void Selectable::Awake() {
    if (!targetGraphic) {
        if (auto* img = GetComponent<Image>()) targetGraphic = Weak<Graphic>(img);
    }
}

bool Selectable::Usable() const { return interactable && node() && node()->ActiveInHierarchy(); }

void Selectable::Update(float) {
    // Disabled wins over pressed: switching interactable off mid-press shows disabledTint while
    // pressed_ stays set.
    if (Graphic* g = targetGraphic.Get())
        g->stateTint = !interactable ? disabledTint : pressed_ ? pressedTint : Color::White();
}

void Selectable::OnDisable() {
    // A control disabled while held must not come back pressed.
    pressed_ = false;
    if (Graphic* g = targetGraphic.Get()) g->stateTint = Color::White();
}

void Selectable::OnPointerDown(PointerEvent&) {
    if (interactable) pressed_ = true;
    Update(0);
}

void Selectable::OnPointerUp(PointerEvent&) {
    // Cleared whatever interactable says, so a control switched off mid-press still lets go.
    pressed_ = false;
    Update(0);
}

}  // namespace engine
