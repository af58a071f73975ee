/*
 * Describes the live node tree as JSON and turns tap, type and key commands into input for it.
 * Tree and NodeJson only read the scene, while Tap, Type and Key go through Input, so that widgets
 * react as they do to a player. Resolve finds the node a command names by "path" or "name", and
 * the "path" that NodeJson gives is meant to be sent back that way. Failures come back as
 * AutomationError objects, whose "ok" of false tells the caller not to run a frame.
 */
#include "engine/gfx/automation_ui.h"

#include <fmt/format.h>

#include "engine/base/utf8.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/gfx/automation.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"

namespace engine::automation_ui {
namespace {

using nlohmann::json;

// Depth first, a parent ahead of its children, and inactive nodes are included.
void Collect(Node* node, json& out) {
    out.push_back(NodeJson(node));
    for (const auto& child : node->Children()) Collect(child.get(), out);
}

// Searches depth first for the first active match, and keeps the first match of any kind in case
// there is none. Both pointers carry over from root to root, so an active node in a later scene
// root beats an inactive one in an earlier root.
void FindByName(Node* node, const std::string& name, Node*& firstActive, Node*& first) {
    if (firstActive) return;
    if (node->Name() == name) {
        if (!first) first = node;
        if (node->ActiveInHierarchy()) {
            firstActive = node;
            return;
        }
    }
    for (const auto& child : node->Children()) FindByName(child.get(), name, firstActive, first);
}

// A node at a path that starts with the root's name ("GameScene/Panel/Button"), or null.
Node* FindPath(Node* root, const std::string& path) {
    const std::string& name = root->Name();
    if (path == name) return root;
    // The slash check keeps "GameScene2/Panel" from matching a root called "GameScene". A path
    // that ends right after the slash has nothing left to look up and gives null.
    if (path.size() > name.size() + 1 && path.compare(0, name.size(), name) == 0 &&
        path[name.size()] == '/')
        return root->Find(std::string_view(path).substr(name.size() + 1));
    return nullptr;
}

json RectJson(const Rect& r) { return json::array({r.x, r.y, r.w, r.h}); }

}  // namespace

json NodeJson(Node* node) {
    json j;
    j["path"] = node->Path();
    j["name"] = node->Name();
    j["active"] = node->ActiveInHierarchy();
    json components = json::array();
    // Both keys are always in the answer, as null when no component fills them. "textSize",
    // "alignment", "focused" and "isOn" appear only with a component that has them.
    json text = nullptr, sprite = nullptr;
    bool interactable = false;
    for (const auto& owned : node->Components()) {
        Component* c = owned.get();
        components.push_back(c->TypeName());
        // The first Text of the node wins, and later ones are passed over.
        if (auto* t = dynamic_cast<Text*>(c); t && text.is_null()) {
            text = t->text;
            // What the text covers when laid out in its rect, for fit checks.
            const float width = node->WorldRect().w;
            j["textSize"] = json::array({t->LaidOutWidth(width), t->PreferredHeight(width)});
            j["alignment"] = int(t->alignment);
        }
        if (auto* i = dynamic_cast<Image*>(c); i && sprite.is_null() && !i->sprite.empty())
            sprite = i->sprite;
        // One interactable widget is enough; a disabled one beside it does not take that back.
        if (auto* s = dynamic_cast<Selectable*>(c)) interactable = interactable || s->interactable;
        if (dynamic_cast<PointerListener*>(c) || dynamic_cast<ScrollRect*>(c)) interactable = true;
        // The field's text as typed; a password field shows its mask, never the secret.
        if (auto* f = dynamic_cast<InputField*>(c)) {
            // Assigned without a null check, so the field's text wins over a Text on the same node
            // in either order of components.
            text = f->DisplayText();
            j["focused"] = f->IsFocused();
        }
        if (auto* t = dynamic_cast<Toggle*>(c)) j["isOn"] = t->IsOn();
    }
    j["components"] = std::move(components);
    j["text"] = std::move(text);
    j["sprite"] = std::move(sprite);
    j["rect"] = RectJson(node->WorldRect());
    j["interactable"] = interactable;
    return j;
}

json Tree() {
    json nodes = json::array();
    SceneManager::ForEachRoot([&](Node* root) { Collect(root, nodes); });
    return nodes;
}

Node* Resolve(const json& cmd, std::string& error) {
    // A "path" takes precedence, and when it leads nowhere there is no fallback to "name".
    if (auto p = cmd.find("path"); p != cmd.end()) {
        if (!p->is_string()) {
            error = "\"path\" must be a text";
            return nullptr;
        }
        std::string path = p->get<std::string>();
        Node* found = nullptr;
        SceneManager::ForEachRoot([&](Node* root) {
            // The walk goes on over the remaining roots, so the check keeps the first match.
            if (!found) found = FindPath(root, path);
        });
        if (found) return found;
        error = "node not found: " + path;
        return nullptr;
    }
    if (auto n = cmd.find("name"); n != cmd.end()) {
        if (!n->is_string()) {
            error = "\"name\" must be a text";
            return nullptr;
        }
        std::string name = n->get<std::string>();
        Node *firstActive = nullptr, *first = nullptr;
        SceneManager::ForEachRoot([&](Node* root) { FindByName(root, name, firstActive, first); });
        if (firstActive) return firstActive;
        // An inactive node is still returned; Tap and Type then answer that it is not active,
        // which tells more than "not found".
        if (first) return first;
        error = "node not found: " + name;
        return nullptr;
    }
    error = "missing \"path\" or \"name\"";
    return nullptr;
}

json Tap(const json& cmd) {
    Vec2f point;
    // One coordinate is enough to choose this form, and then both are required and any "path" or
    // "name" is ignored.
    if (cmd.contains("x") || cmd.contains("y")) {
        auto x = cmd.find("x"), y = cmd.find("y");
        if (x == cmd.end() || y == cmd.end() || !AutomationCoordinate(*x, point.x) ||
            !AutomationCoordinate(*y, point.y))
            return AutomationError(fmt::format("\"x\" and \"y\" must be numbers from -{0} to {0}",
                                               kAutomationMaxCoordinate));
    } else {
        std::string error;
        Node* node = Resolve(cmd, error);
        if (!node) return AutomationError(error);
        if (!node->ActiveInHierarchy())
            return AutomationError("node is not active: " + node->Path());
        const Rect r = node->WorldRect();
        // The middle of the node: a rect at 100, 40 of size 200 by 60 is tapped at 200, 70.
        point = {r.x + r.w / 2, r.y + r.h / 2};
    }
    Node* hit = Input::Tap(point);
    json j{{"ok", true}, {"x", point.x}, {"y", point.y}};
    // The node that took the tap may be another than the one asked for, such as a panel lying over
    // it, or none at all. "ok" stays true in these cases, so a client has to compare "hit" itself.
    j["hit"] = hit ? json(hit->Path()) : json(nullptr);
    return j;
}

json Type(const json& cmd) {
    auto t = cmd.find("text");
    if (t == cmd.end() || !t->is_string()) return AutomationError("missing \"text\"");
    std::string error;
    Node* node = Resolve(cmd, error);
    if (!node) return AutomationError(error);
    InputField* field = node->GetComponent<InputField>();
    if (!field) return AutomationError("not an input field: " + node->Path());
    if (!node->ActiveInHierarchy()) return AutomationError("node is not active: " + node->Path());
    if (!field->interactable)
        return AutomationError("input field is not interactable: " + node->Path());
    // The field has to be activated before the events below, which go to the focused field.
    // Clearing it makes the command replace the old text instead of adding to it.
    field->ActivateInputField();
    field->SetText("");
    // Typed as SDL text input, one character per event, through the focused field.
    const std::string text = t->get<std::string>();
    for (std::size_t i = 0; i < text.size();) {
        // The length is in bytes, so a character like é, two bytes in UTF-8, goes out whole in one
        // event.
        const std::size_t n = utf8::DecodeAt(text, i).length;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::string ch = text.substr(i, n);
        SDL_memcpy(e.text.text, ch.data(), std::min(ch.size(), sizeof e.text.text - 1));
        Input::HandleEvent(e);
        i += n;
    }
    // As the tree shows it: masked for a password.
    return json{{"ok", true}, {"path", node->Path()}, {"text", field->DisplayText()}};
}

json Key(const std::string& name) {
    SDL_Keycode key = KeyFromName(name);
    // Nothing has been injected at this point, so an unknown name leaves the game as it was.
    if (key == SDLK_UNKNOWN) return AutomationError("unknown key: " + name);
    Input::InjectKey(key);
    return json{{"ok", true}};
}

}  // namespace engine::automation_ui
