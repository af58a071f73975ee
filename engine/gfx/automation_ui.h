#pragma once
// The automation commands that read or touch the node tree: the tree dump, tap, type and key.
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Node;
}

namespace engine::automation_ui {

// Every node of the active scene, then of the persistent roots, depth-first.
nlohmann::json Tree();
// path, name, active, components, text, sprite, rect, interactable; a node with a text also
// "textSize" (the width and height the text takes laid out in its rect) and "alignment" (0-8,
// upper-left to lower-right by rows), for checks that texts fit their boxes.
nlohmann::json NodeJson(Node* node);
// {"path":P} or {"name":N} (the first active node of that name, else the first of that name).
// Null with `error` set when there is none.
Node* Resolve(const nlohmann::json& cmd, std::string& error);

nlohmann::json Tap(const nlohmann::json& cmd);
nlohmann::json Type(const nlohmann::json& cmd);
nlohmann::json Key(const std::string& name);

}  // namespace engine::automation_ui
