#pragma once
// General panels slide in from above each time they are shown, and slide out before they are
// hidden.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/tween.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
}

namespace Trelvani {

class GeneralPanelAnimation : public engine::Component {
    NARVO_COMPONENT(GeneralPanelAnimation)
public:
    static constexpr float kHiddenY = 1500.0f;
    static constexpr float kSlideDuration = 0.5f;

    // Scene-set: the moving rectangle of the panel.
    engine::Weak<engine::Node> _panelContainer;

    // Slides the container out to y 1500, then calls `callback` (when there is one).
    void PlayCloseAnimation(std::function<void()> callback);

    // Puts the container at y 1500 (x unchanged) and slides it to y 0.
    void OnEnable() override;

private:
    // Showing the panel stops the slides still running (a panel shown again while it slides out
    // stays shown, and its pending close callbacks are dropped); closing stops the slide-in.
    engine::Tween _slideIn;
    std::vector<engine::Tween> _slideOuts;
};

// Closes the general panel it names when the button on its own node is clicked: the panel
// slides out, then the panel's node is deactivated.
class CloseGeneralPanelBtn : public engine::Component {
    NARVO_COMPONENT(CloseGeneralPanelBtn)
public:
    // Scene-set.
    engine::Weak<GeneralPanelAnimation> _generalPanelAnimation;

    void Awake() override;
};

}  // namespace Trelvani
