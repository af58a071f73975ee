#pragma once
// The widget part of the demo scene: one of each user-interface element, laid out like a game
// screen (top bar, a panel with fields, a toggle, a bar, a scrolling list, a grid, buttons).
namespace engine {
class Node;
}

namespace narvo {

// Builds the widgets under `root` (a canvas-sized node). Names follow the scene conventions, so
// automation finds "NameField", "PasswordField", "SoundToggle", "PlayButton", "ItemList", ...
void BuildWidgetDemo(engine::Node& root);

}  // namespace narvo
