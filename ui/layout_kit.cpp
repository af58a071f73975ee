#include "ui/layout_kit.h"

#include "engine/node.h"
#include "engine/widgets.h"

namespace Trelvani::layout {

engine::Node* Place(engine::Node* parent, const std::string& name, float x, float y, float w, float h) {
    engine::Node* node = &parent->AddChild(name);
    // Anchored at the parent's top-left corner; anchored positions count y upwards.
    node->anchorMin = {0, 1};
    node->anchorMax = {0, 1};
    node->pivot = {0.5f, 0.5f};
    node->sizeDelta = {w, h};
    node->anchoredPosition = {x + w / 2, -(y + h / 2)};
    return node;
}

engine::Node* Fill(engine::Node* parent, const std::string& name) {
    engine::Node* node = &parent->AddChild(name);
    node->anchorMin = {0, 0};
    node->anchorMax = {1, 1};
    node->pivot = {0.5f, 0.5f};
    node->anchoredPosition = {0, 0};
    node->sizeDelta = {0, 0};
    return node;
}

engine::Image* AddImage(engine::Node* node, const std::string& sprite, bool sliced) {
    auto* image = node->AddComponent<engine::Image>();
    image->sprite = sprite;
    if (sliced) image->type = engine::Image::Type::Sliced;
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

}  // namespace Trelvani::layout
