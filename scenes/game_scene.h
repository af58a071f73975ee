#pragma once
// The game scene's node tree: top bar, slot machine, coin effects, raid panel, reward popups,
// the general popup, the loading indicator and the hub with its disconnect and quit panels.
namespace engine {
class Node;
}

namespace Trelvani {

// `root` fills the canvas.
void BuildGameScene(engine::Node* root);

}  // namespace Trelvani
