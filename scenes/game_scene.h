#pragma once
// The game scene's node tree: the frame (background, top bar, deck), the features' nodes, the
// loading indicator and the hub with its disconnect and quit panels.
#include <memory>
#include <vector>

#include "features/feature.h"

namespace engine {
class Node;
}

namespace Trelvani {

// `root` fills the canvas. The shipped scene: the features of GameSceneFeatures().
void BuildGameScene(engine::Node* root);
// The same scene with another feature list (tests add a probe feature this way).
void BuildGameScene(engine::Node* root, std::vector<std::unique_ptr<GameFeature>> features);

}  // namespace Trelvani
