#pragma once
// A group of buttons of which the last clicked one shows the active picture and all others the
// inactive one.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Button;
}

namespace Trelvani {

class ButtonGroup : public engine::Component {
    NARVO_COMPONENT(ButtonGroup)
public:
    // Scene-set sprite names and buttons. A button's picture is its own image.
    std::string _inactiveSpr;
    std::string _activeSpr;
    std::vector<engine::Weak<engine::Button>> _buttons;

    // Every button gets the inactive picture, then the selected one the active picture.
    void Clicked(engine::Button* selectedBtn);

    // Binds Clicked to every button of the group.
    void Start() override;
};

}  // namespace Trelvani
