#pragma once
// The node trees of the start-up, splash and (placeholder) game scenes.
namespace engine {
class Node;
}

namespace Trelvani {

inline constexpr const char* kStartupSceneName = "StartupScene";

// `root` fills the canvas.
void BuildStartupScene(engine::Node* root);
void BuildSplashScene(engine::Node* root);
void BuildPlaceholderGameScene(engine::Node* root);

}  // namespace Trelvani
