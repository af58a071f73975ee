// The start-up scene: the process-wide components. GameManager opens the splash scene from its
// Start, after every component here has woken (the REST client exists before the version check).
#include "engine/node.h"
#include "http/http_manager.h"
#include "scenes/game_assets.h"
#include "scenes/scene_trees.h"
#include "shell/game_manager.h"
#include "ui/layout_kit.h"

namespace Trelvani {

GameAssets& Assets() {
    static GameAssets assets;
    return assets;
}

void BuildStartupScene(engine::Node* root) {
    GameAssets& assets = Assets();
    engine::Node* httpNode = layout::Place(root, "HttpManager", 0, 0, 0, 0);
    httpNode->AddComponent<HttpManager>()->caFile = assets.mainConfig.CaFile();
    // The audio manager and the platform-service managers join this scene with their features.
    engine::Node* gameNode = layout::Place(root, "GameManager", 0, 0, 0, 0);
    auto* gameManager = gameNode->AddComponent<GameManager>();
    gameManager->_mainConfig = &assets.mainConfig;
    gameManager->_setting = &assets.setting;
}

}  // namespace Trelvani
