#include "shell/game_manager.h"

#include "engine/log.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "shell/scene_name.h"
#include "shell/setting_so.h"

namespace Trelvani {

GameManager* GameManager::Singleton = nullptr;

void GameManager::Start() {
    engine::log::Info("GameManager start!");
    if (Singleton != nullptr && Singleton != this) {
        node()->Destroy();
        return;
    }
    Singleton = this;
    engine::DontDestroyOnLoad(node());

    if (_setting != nullptr) _setting->LoadSetting();
    // The audio manager, when the start-up scene holds one, starts after the settings are known
    // (it reads them itself when created).
    // The social platform service is constructed here once its manager exists.

    engine::LoadScene(SceneName::SplashScene);
}

void GameManager::OnDestroy() {
    if (Singleton == this) Singleton = nullptr;
}

}  // namespace Trelvani
