/*
 * Ties the shared request client to the engine's frame cycle: Awake settles which copy owns
 * Instance, and from then on Update and an end-of-frame routine drive HttpClient.
 */
#include "http/http_manager.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace Trelvani {

HttpManager* HttpManager::Instance = nullptr;

HttpManager::~HttpManager() {
    if (Instance == this) Instance = nullptr;
}

void HttpManager::Awake() {
    if (Instance != nullptr && Instance != this) {
        duplicate_ = true;
        if (node()) node()->Destroy();
        return;
    }
    Instance = this;
    SetCaFile(caFile);
    if (!node()) return;
    StartRoutine(EndOfFrameIenum());
    engine::DontDestroyOnLoad(node());
}

void HttpManager::Update(float) {
    if (duplicate_) return;
    HttpClient::Update();
}

engine::Routine HttpManager::EndOfFrameIenum() {
    while (true) {
        co_await engine::EndOfFrame{};
        HttpClient::EndOfFrame();
    }
}

void HttpManager::OnDestroy() {
    // The teardown of a duplicate stops here, so Instance stays with the live manager.
    if (Instance != this) return;
    Instance = nullptr;
    if (node()) node()->Destroy();
}

}  // namespace Trelvani
