#pragma once
// Toggle: an on/off control that shows a graphic while on.
#include <functional>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/weak.h"
#include "engine/gfx/selectable.h"

namespace engine {

class Node;

class Toggle : public Selectable {
    NARVO_COMPONENT(Toggle)
public:
    Weak<Node> graphic;  // shown while on (a check mark)
    Event<bool> onValueChanged;

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on);  // raises onValueChanged when the value changes
    void SetIsOnWithoutNotify(bool on);
    void AddListener(std::function<void(bool)> listener);

    void Start() override;
    void OnPointerClick(PointerEvent& e) override;

private:
    void Refresh();
    bool isOn_ = false;
    std::vector<Subscription> listeners_;
};

}  // namespace engine
