#include "services/social/social_platform_manager.h"

#include "engine/base/log.h"

namespace Trelvani {

SocialPlatformManager* SocialPlatformManager::Instance = nullptr;

void LocalSocialPlatformSdk::Init(std::function<void()> onInitComplete,
                                  std::function<void(bool)> onGameCovered) {
    (void)onGameCovered;  // the local platform never covers the game
    ++initCount_;
    initialized_ = true;
    if (onInitComplete) onInitComplete();
}

SocialPlatformManager::SocialPlatformManager(SocialPlatformSdk* sdk) : _sdk(sdk) {
    if (Instance != nullptr) return;
    Instance = this;
    if (_sdk == nullptr) return;
    if (_sdk->IsInitialized()) {
        engine::log::Info("Social platform already initialized, activating app");
        ActivateApp();
        return;
    }
    engine::log::Info("Initializing social platform");
    // Both callbacks capture the bare `this`, so the manager must outlive any callback the SDK
    // still holds.
    _sdk->Init([this] { ActivateApp(); }, [this](bool shown) { OnHideGame(shown); });
}

SocialPlatformManager::~SocialPlatformManager() {
    if (Instance == this) Instance = nullptr;
}

void SocialPlatformManager::ActivateApp() {
    engine::log::Info("Social platform: app activated");
    if (_sdk) _sdk->ActivateApp();
}

void SocialPlatformManager::OnHideGame(bool isGameShown) {
    engine::log::Info(std::string("Is game shown: ") + (isGameShown ? "True" : "False"));
}

void StartSocialPlatform() {
    // Statics are destroyed in reverse order of construction, so declaring the SDK first keeps it
    // alive as long as the manager that points to it.
    static LocalSocialPlatformSdk sdk;
    static SocialPlatformManager manager(&sdk);
}

}  // namespace Trelvani
