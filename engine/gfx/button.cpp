/*
 * A pointer click and a scripted one share one path, which fires the event only while Usable()
 * holds.
 */
#include "engine/gfx/button.h"

#include <utility>

namespace engine {

void Button::AddListener(std::function<void()> listener) {
    listeners_.push_back(onClick.Subscribe(std::move(listener)));
}

void Button::RemoveAllListeners() { listeners_.clear(); }

void Button::Click() {
    if (Usable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEvent&) { Click(); }

}  // namespace engine
