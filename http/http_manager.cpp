#include "http/http_manager.h"

namespace Trelvani {

HttpManager* HttpManager::Instance = nullptr;

HttpManager::~HttpManager() { OnDestroy(); }

void HttpManager::Awake() {
    if (Instance != nullptr && Instance != this) {
        duplicate_ = true;
        return;
    }
    Instance = this;
    SetCaFile(caFile);
}

void HttpManager::Update(float) {
    if (duplicate_) return;
    HttpClient::Update();
}

void HttpManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

}  // namespace Trelvani
