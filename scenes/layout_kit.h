#pragma once
// Building blocks for the scene trees: the shared placing, image and text helpers, and buttons
// with a Label child, input fields and toggles in the shell look.
#include <string>

#include "ui/layout_kit.h"

namespace engine {
class Node;
class Button;
class InputField;
class Toggle;
}

namespace Trelvani::layout {

// A button with its sprite and a child Text named "Label".
engine::Button* AddButton(engine::Node* node, const std::string& sprite, const std::string& label,
                          int fontSize = 32);
// An input field on the field sprite, with a child "Text" and a child "Placeholder".
engine::InputField* AddInputField(engine::Node* node, const std::string& placeholder, bool password);
// A check box: the box sprite on the node, a child "Checkmark" shown while on.
engine::Toggle* AddToggle(engine::Node* node);

}  // namespace Trelvani::layout
