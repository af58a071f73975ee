#include "shell/http_manager_host.h"

#include "engine/node.h"
#include "engine/scene.h"

namespace Trelvani {

void HttpManagerHost::Awake() {
    _manager.caFile = caFile;
    _manager.Awake();
    if (_manager.IsDuplicate()) {
        node()->Destroy();
        return;
    }
    StartRoutine(EndOfFrameIenum());
}

void HttpManagerHost::Start() {
    // Moved out of the scene here rather than in Awake: the scene is still being woken then.
    if (HttpManager::Instance == &_manager) engine::DontDestroyOnLoad(node());
}

void HttpManagerHost::Update(float deltaTime) { _manager.Update(deltaTime); }

engine::Routine HttpManagerHost::EndOfFrameIenum() {
    while (true) {
        co_await engine::EndOfFrame{};
        _manager.EndOfFrame();
    }
}

void HttpManagerHost::OnDestroy() { _manager.OnDestroy(); }

}  // namespace Trelvani
