/*
 * Keeps an on/off value and makes a node's active state follow it; Start applies the initial
 * value.
 */
#include "engine/gfx/toggle.h"

#include <utility>

#include "engine/core/node.h"

namespace engine {

void Toggle::AddListener(std::function<void(bool)> listener) {
    listeners_.push_back(onValueChanged.Subscribe(std::move(listener)));
}

void Toggle::Start() { Refresh(); }

void Toggle::SetIsOn(bool on) {
    // Also ends the recursion when a listener sets the value it was just given.
    if (on == isOn_) return;
    isOn_ = on;
    Refresh();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    Refresh();
}

void Toggle::Refresh() {
    if (Node* g = graphic.Get()) g->SetActive(isOn_);
}

void Toggle::OnPointerClick(PointerEvent&) {
    if (Usable()) SetIsOn(!isOn_);
}

}  // namespace engine
