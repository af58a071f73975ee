/*
 * Runs a chain of callbacks that ends in an open panel: Start checks the session flag, FetchTips
 * posts the request, HandleTipsAnswer passes the picture's address to the loader, and
 * OpenTipsPanel runs when the loader reports success. A break at any step leaves the panel closed.
 */
#include "features/tips/tips_manager.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "http/http_manager.h"
#include "scene_services/image_loader.h"
#include "shell/game_manager.h"
#include "shell/main_config.h"
#include "shell/session_store.h"

namespace Trelvani {

void TipsManager::Start() {
    // A store set beforehand wins over the GameManager's. With neither, the tip is fetched on each
    // Start and nothing is recorded.
    if (!_sessionStore && GameManager::Singleton)
        _sessionStore = &GameManager::Singleton->SessionStore();
    if (_sessionStore && _sessionStore->AlreadyShowTips()) return;
    // The development configuration skips the tip only inside an editor, which a built client
    // never runs in.
    FetchTips();
}

void TipsManager::FetchTips() {
    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) return;
    // The callbacks hold a weak reference, so an answer that comes after the manager is gone is
    // dropped.
    engine::Weak<TipsManager> self(this);
    http->SendPostHttp<FetchTipsResponse>(
        _mainConfig->BaseUrl() + "/public/tips", nullptr,
        [self](const std::optional<FetchTipsResponse>& answer) {
            if (auto* manager = self.get()) manager->HandleTipsAnswer(answer);
        },
        [self](const std::string& error) {
            if (auto* manager = self.get()) manager->HandleTipsError(error);
        });
}

void TipsManager::HandleTipsAnswer(const std::optional<FetchTipsResponse>& answer) {
    if (!answer) {
        HandleTipsError("Connection Error");
        return;
    }
    if (answer->imageUrl.empty()) return;
    engine::Weak<TipsManager> self(this);
    ImageLoader::Load(
        answer->imageUrl, _tipsImage.get(), kFadeSeconds,
        [](const std::string& error) { engine::log::Info("Load image, Got error : " + error); },
        [self] {
            if (auto* manager = self.get()) manager->OpenTipsPanel();
        });
}

void TipsManager::HandleTipsError(const std::string& error) {
    engine::log::Info("error fetch tips. " + error);
}

void TipsManager::OpenTipsPanel() {
    if (auto* panel = _tipsPanel.get()) panel->SetActive(true);
    // Recorded on opening, not on sending the request, so an empty address also leaves the next
    // Start free to ask again.
    if (_sessionStore) _sessionStore->SetAlreadyShowTips(true);
}

}  // namespace Trelvani
