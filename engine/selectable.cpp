/*
 * Tints a target graphic by interaction state: pointer events change the pressed flag and call
 * Update straight away, which writes the disabled, pressed or plain white tint.
 */
#include "engine/selectable.h"

#include "engine/gfx_node.h"
#include "engine/image.h"

namespace engine {

void Selectable::Awake() {
    // A graphic assigned beforehand wins; the owner's Image is just the fallback.
    if (!targetGraphic) {
        if (auto* img = gfx::Find<Image>(gfx::OwnerOf(this))) targetGraphic = Weak<Graphic>(img);
    }
}

bool Selectable::Usable() const { return interactable && gfx::ActiveInHierarchy(gfx::OwnerOf(this)); }

void Selectable::Update(float) {
    if (Graphic* g = targetGraphic.Get())
        g->stateTint = !interactable ? disabledTint : pressed_ ? pressedTint : Color::White();
}

void Selectable::OnDisable() {
    pressed_ = false;
    if (Graphic* g = targetGraphic.Get()) g->stateTint = Color::White();
}

void Selectable::OnPointerDown(PointerEvent&) {
    if (interactable) pressed_ = true;
    Update(0);
}

void Selectable::OnPointerUp(PointerEvent&) {
    pressed_ = false;
    Update(0);
}

}  // namespace engine
