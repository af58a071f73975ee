/*
 * Dresses an already placed node as a button, input field or toggle: each helper adds the image
 * and the component to the node itself, hangs the text or mark on child nodes and returns the
 * component for further wiring.
 */
#include "scenes/layout_kit.h"

#include "engine/node.h"
#include "engine/widgets.h"

namespace Trelvani::layout {

engine::Button* AddButton(engine::Node* node, const std::string& sprite, const std::string& label,
                          int fontSize) {
    AddImage(node, sprite, true);
    auto* button = node->AddComponent<engine::Button>();
    engine::Node* labelNode = Fill(node, "Label");
    // Dark lettering on the gold face, light lettering on the others.
    const bool gold = sprite == "shell/button_primary";
    AddText(labelNode, label, fontSize, engine::TextAnchor::MiddleCenter,
            gold ? engine::Color::Rgb(0x3a1400) : engine::Color::White(), true);
    return button;
}

engine::InputField* AddInputField(engine::Node* node, const std::string& placeholder, bool password) {
    AddImage(node, "shell/field", true);
    auto* field = node->AddComponent<engine::InputField>();
    // The child boxes are computed once from the node's present size, so the node must have its
    // size before this call. A width of 500 leaves 452 for the text, with 24 free on each side.
    const float w = node->sizeDelta.x;
    const float h = node->sizeDelta.y;
    engine::Node* textNode = Place(node, "Text", 24, 0, w - 48, h);
    auto* text = AddText(textNode, "", 30, engine::TextAnchor::MiddleLeft, engine::Color::Rgb(0x2b0b45));
    text->wrap = false;
    // Typed characters are shown as they are, so markup in a player's input does not style the
    // text.
    text->richText = false;
    engine::Node* placeholderNode = Place(node, "Placeholder", 24, 0, w - 48, h);
    auto* hint = AddText(placeholderNode, placeholder, 30, engine::TextAnchor::MiddleLeft,
                         engine::Color::Rgb(0x9a88b0));
    hint->wrap = false;
    field->textComponent = text;
    field->placeholder = hint;
    if (password) field->contentType = engine::InputField::ContentType::Password;
    return field;
}

engine::Toggle* AddToggle(engine::Node* node) {
    AddImage(node, "shell/toggle_off");
    auto* toggle = node->AddComponent<engine::Toggle>();
    engine::Node* mark = Fill(node, "Checkmark");
    AddImage(mark, "shell/toggle_on");
    toggle->graphic = mark;
    // Set after the graphic is assigned, so the mark can follow the starting state, and without
    // notifying listeners, since no player changed it.
    toggle->SetIsOnWithoutNotify(false);
    return toggle;
}

}  // namespace Trelvani::layout
