#pragma once
// The one-text popup many features use for messages (from the back end and from the client).
// Show sets the text and shows the panel; the panel's own close control hides it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

class GeneralPopupManager : public engine::Component {
    NARVO_COMPONENT(GeneralPopupManager)
public:
    // Scene-set.
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Text> _text;

    void Show(const std::string& message);
};

}  // namespace Trelvani
