#include "accounts/splash_manager.h"

#include "accounts/auth_manager.h"
#include "accounts/auth_model.h"
#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/gfx/widgets.h"
#include "shell/main_config.h"
#include "shell/scene_name.h"
#include "shell/user_credential_so.h"
#include "shell/version_manager.h"

namespace Trelvani {

// Defined here because the unique_ptr members need the complete AuthModel and VersionManager
// types, which the header only forward-declares.
SplashManager::SplashManager() = default;
SplashManager::~SplashManager() = default;

void SplashManager::Start() {
    if (engine::Node* logo = _titleLogo.Get()) {
        // The resting height comes from the scene, so the logo lands where it was laid out: from y
        // = 200 it starts at 1200 and returns to 200.
        const float y = logo->anchoredPosition.y;
        // Up on the screen (anchored y counts upwards), then back down with a bounce.
        logo->anchoredPosition.y = y + kLogoRise;
        engine::tween::AnchorPosY(logo, y, 1.0f).SetEase(engine::Ease::InOutBounce);
    }
    // The sequence waits on a timer, not on the tween: the default delay of 2 seconds outlasts the
    // one-second drop.
    StartRoutine(WaitForAnimation(_animationWaitDelay));
    if (engine::Toggle* toggle = _toogle.Get()) {
        _tosSubscription =
            toggle->onValueChanged.Subscribe([this](bool isOn) { HandleTosValue(isOn); });
    }
}

engine::Routine SplashManager::WaitForAnimation(float delay) {
    co_await engine::WaitSeconds{delay};
    Initialize();
}

void SplashManager::Initialize() {
    _authModel = std::make_unique<AuthModel>(_mainConfig != nullptr ? _mainConfig->BaseUrl()
                                                                    : std::string());
    // The manager gets the model before the terms check, because that check may lead on to a login
    // at once.
    if (AuthManager* auth = _authManager.Get()) auth->Construct(_authModel.get());
    CheckTOS();
}

void SplashManager::CheckTOS() {
    // A non-zero value counts as accepted; a missing key reads as 0 and shows the panel.
    if (engine::KeyValueStore::Default().GetInt("tos", 0) != 0) {
        CheckVersion();
        return;
    }
    if (engine::Node* panel = _tosPanel.Get()) panel->SetActive(true);
}

void SplashManager::HandleTosValue(bool isAgree) {
    // Switching the toggle off leaves the sequence waiting.
    if (!isAgree) return;
    if (engine::Node* panel = _tosPanel.Get()) panel->SetActive(false);
    engine::KeyValueStore::Default().SetInt("tos", 1);
    CheckVersion();
}

void SplashManager::CheckVersion() {
    _versionManager = std::make_unique<VersionManager>(
        _mainConfig != nullptr ? _mainConfig->BaseUrl() : std::string());
    engine::Weak<SplashManager> self(this);
    _versionSubscription =
        _versionManager->OnFinish.Subscribe([self](bool shouldOpenForceUpdatePopup) {
            SplashManager* splash = self.get();
            if (splash == nullptr) return;
            if (shouldOpenForceUpdatePopup) {
                if (engine::Node* panel = splash->_forceUpdatePanel.Get()) panel->SetActive(true);
            } else {
                splash->CheckLogin();
            }
        });
    // Started only after subscribing, so an outcome reported during the call is not missed.
    _versionManager->CheckVersion(engine::platform::VersionName());
}

void SplashManager::CheckLogin() {
    if (_userCredential == nullptr || _authModel == nullptr) {
        ShowLoginPanel();
        return;
    }
    if (_resetCredential) _userCredential->ResetCredential();
    auto stored = _userCredential->LoadCredential();
    std::string username = std::move(stored.first);
    std::string password = std::move(stored.second);
    if (username.empty() || password.empty()) {
        ShowLoginPanel();
        return;
    }
    engine::Weak<SplashManager> self(this);
    // The stored name is sent as it is; the account manager had already put it in lower case
    // before saving it. No loading indicator is opened on this path.
    _authModel->DoLogin(username, password, [self, username, password](const LoginResult& result) {
        SplashManager* splash = self.get();
        if (splash == nullptr) return;
        if (!result.success) {
            splash->ShowLoginPanel();
            return;
        }
        // This path bypasses the account manager's EnterGame and repeats its steps, with the event
        // raised after saving but still before the scene load.
        splash->_userCredential->SaveCredential(username, password);
        splash->_userCredential->SetToken(result.token);
        AuthManager::OnLoginSucceeded.Invoke(username);
        engine::LoadScene(SceneName::GameScene);
    });
}

void SplashManager::ShowLoginPanel() {
    engine::log::Info("Show panel login!");
    if (engine::Node* logo = _titleLogo.Get()) logo->SetActive(false);
    if (AuthManager* auth = _authManager.Get()) auth->ShowLogin();
}

}  // namespace Trelvani
