#pragma once
// The process-wide start-up component: keeps itself alive for the whole run, loads the sound
// settings before any sound plays and opens the splash scene. A second copy (the start-up scene
// opened again) removes itself at once and loads nothing.
#include "engine/core/component.h"
#include "shell/session_store.h"

namespace Trelvani {

class MainConfig;
class SettingSO;

class GameManager : public engine::Component {
    NARVO_COMPONENT(GameManager)
public:
    // The one live instance; cleared when it is destroyed.
    static GameManager* Singleton;

    // Scene-set assets.
    MainConfig* _mainConfig = nullptr;
    SettingSO* _setting = nullptr;

    // Per-run flags, created with this component.
    Trelvani::SessionStore& SessionStore() { return _sessionStore; }

    void Start() override;
    void OnDestroy() override;

private:
    Trelvani::SessionStore _sessionStore;
};

}  // namespace Trelvani
