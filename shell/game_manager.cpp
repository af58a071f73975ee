#include "shell/game_manager.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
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
    // The start-up scene's set-up has read the switches already, before its audio manager woke
    // and applied the music switch; this reading keeps a scene without that set-up in step.
    // The social platform service is constructed here once its manager exists.

    engine::LoadScene(SceneName::SplashScene);
}

void GameManager::OnDestroy() {
    if (Singleton == this) Singleton = nullptr;
}

}  // namespace Trelvani
