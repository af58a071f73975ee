#pragma once
// Button: click listeners and the interactable flag.
#include <functional>
#include <vector>

#include "engine/base/event.h"
#include "engine/gfx/selectable.h"

namespace engine {

class Button : public Selectable {
    NARVO_COMPONENT(Button)
public:
    Event<> onClick;
    // Listeners kept by the button for its lifetime.
    void AddListener(std::function<void()> listener);
    void RemoveAllListeners();
    // Clicks as if tapped (when interactable and active).
    void Click();

    void OnPointerClick(PointerEvent& e) override;

private:
    std::vector<Subscription> listeners_;
};

}  // namespace engine
