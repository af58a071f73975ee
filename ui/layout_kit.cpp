#include "ui/layout_kit.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "ui/button_click.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::layout {

engine::Node* Place(engine::Node* parent, const std::string& name, float x, float y, float w,
                    float h) {
    engine::Node* node = &parent->InsertChild(IndexBelowOverlays(parent), name);
    // Anchored at the parent's top-left corner; anchored positions count y upwards.
    node->anchorMin = {0, 1};
    node->anchorMax = {0, 1};
    node->pivot = {0.5f, 0.5f};
    node->sizeDelta = {w, h};
    // Callers give the top-left corner with y downwards, but the pivot is the centre: x 10, y 20,
    // w 200, h 80 becomes (110, -60).
    node->anchoredPosition = {x + w / 2, -(y + h / 2)};
    return node;
}

engine::Node* Fill(engine::Node* parent, const std::string& name) {
    engine::Node* node = &parent->InsertChild(IndexBelowOverlays(parent), name);
    node->anchorMin = {0, 0};
    node->anchorMax = {1, 1};
    node->pivot = {0.5f, 0.5f};
    node->anchoredPosition = {0, 0};
    // With the anchors on opposite corners of the parent, a zero size delta means exactly the
    // parent's size, also after the parent is resized.
    node->sizeDelta = {0, 0};
    return node;
}

engine::Image* AddImage(engine::Node* node, const std::string& sprite, bool sliced) {
    auto* image = node->AddComponent<engine::Image>();
    image->sprite = sprite;
    if (sliced) image->type = engine::Image::Type::Sliced;
    return image;
}

engine::Image* AddDecoration(engine::Node* node, const std::string& sprite) {
    engine::Image* image = AddImage(node, sprite);
    image->raycastTarget = false;
    return image;
}

engine::Text* AddText(engine::Node* node, const std::string& text, int fontSize,
                      engine::TextAnchor alignment, engine::Color color, bool bold) {
    auto* t = node->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->color = color;
    t->bold = bold;
    return t;
}

engine::Button* AddButton(engine::Node* node, const std::string& sprite, const std::string& label,
                          int fontSize, engine::Color labelColor, ButtonSound sound) {
    AddImage(node, sprite, true);
    auto* button = node->AddComponent<engine::Button>();
    if (sound == ButtonSound::Click) node->AddComponent<ButtonClick>();
    if (label.empty()) return button;
    engine::Node* labelNode = Fill(node, "Label");
    AddText(labelNode, label, fontSize, engine::TextAnchor::MiddleCenter, labelColor, true);
    return button;
}

engine::InputField* AddInputField(engine::Node* node, const std::string& placeholder,
                                  bool password) {
    AddImage(node, "shell/field", true);
    auto* field = node->AddComponent<engine::InputField>();
    // The node needs a size of its own, as Place gives it. A node from Fill has a size delta of 0,
    // which would make the text boxes -48 wide.
    const float w = node->sizeDelta.x;
    const float h = node->sizeDelta.y;
    // An inset of 24 on both sides: a field 600 wide leaves 552 for the text. The placeholder uses
    // the same box, so the hint lines up with what is typed.
    engine::Node* textNode = Place(node, "Text", 24, 0, w - 48, h);
    auto* text = AddText(textNode, "", 30, engine::TextAnchor::MiddleLeft, palette::kFieldText);
    text->wrap = false;
    // Markup typed by the user is shown as plain characters instead of being applied.
    text->richText = false;
    engine::Node* placeholderNode = Place(node, "Placeholder", 24, 0, w - 48, h);
    auto* hint = AddText(placeholderNode, placeholder, 30, engine::TextAnchor::MiddleLeft,
                         palette::kFieldHint);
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
    // Sets the starting state through the toggle, after `graphic` is assigned, and without telling
    // listeners.
    toggle->SetIsOnWithoutNotify(false);
    return toggle;
}

// The one place that forms the name; AddClickButton and BindClick both use it, so a change here
// also affects nodes named by hand.
std::string ButtonName(const std::string& op) { return op + "Button"; }

engine::Button* AddClickButton(engine::Node* parent, const std::string& op, float x, float y,
                               float w, float h, const std::string& sprite,
                               const std::string& label, int fontSize,
                               std::function<void()> onClick, engine::Color labelColor) {
    engine::Button* button =
        AddButton(Place(parent, ButtonName(op), x, y, w, h), sprite, label, fontSize, labelColor);
    if (onClick) button->AddListener(std::move(onClick));
    return button;
}

engine::Button* BindClick(engine::Node* parent, const std::string& op,
                          std::function<void()> onClick) {
    const std::string name = ButtonName(op);
    // Searches the whole subtree, so the button may sit deeper than a direct child. A null parent,
    // a missing node and a node without a button all end in the same warning and null.
    engine::Node* node = parent ? parent->FindDescendant(name) : nullptr;
    engine::Button* button = node ? node->GetComponent<engine::Button>() : nullptr;
    if (!button) {
        engine::log::Warning("no button {} to bind", name);
        return nullptr;
    }
    // Joins the listeners already on the button, such as the click sound, and does not replace
    // them.
    if (onClick) button->AddListener(std::move(onClick));
    return button;
}

}  // namespace Trelvani::layout
