#pragma once
// Building blocks for node trees in canvas units: a child placed at a top-left corner (y down)
// with a size, a child filling its parent, and the image and text components on a node.
#include <string>

#include "engine/color.h"
#include "engine/text_render.h"

namespace engine {
class Node;
class Image;
class Text;
class Button;
class InputField;
class Toggle;
}

namespace Trelvani::layout {

// A child at (x, y) with size (w, h), measured from the parent's top-left corner.
engine::Node* Place(engine::Node* parent, const std::string& name, float x, float y, float w, float h);
// A child that fills its parent.
engine::Node* Fill(engine::Node* parent, const std::string& name);

engine::Image* AddImage(engine::Node* node, const std::string& sprite, bool sliced = false);
engine::Text* AddText(engine::Node* node, const std::string& text, int fontSize,
                      engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter,
                      engine::Color color = engine::Color::White(), bool bold = false);

// A button with its sprite and a child Text named "Label".
engine::Button* AddButton(engine::Node* node, const std::string& sprite, const std::string& label,
                          int fontSize = 32);
// An input field on the field sprite, with a child "Text" and a child "Placeholder".
engine::InputField* AddInputField(engine::Node* node, const std::string& placeholder, bool password);
// A check box: the box sprite on the node, a child "Checkmark" shown while on.
engine::Toggle* AddToggle(engine::Node* node);

}  // namespace Trelvani::layout
