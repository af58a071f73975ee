#pragma once
// The splash sequence: logo animation, terms of service (until accepted once), the version
// check with its forced-update stop, then the login check with the stored credentials, which
// either opens the game or the login panel.
#include <memory>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Toggle;
}  // namespace engine

namespace Trelvani {

class AuthManager;
class AuthModel;
class MainConfig;
class UserCredentialSO;
class VersionManager;

class SplashManager : public engine::Component {
    NARVO_COMPONENT(SplashManager)
public:
    // Scene-set.
    MainConfig* _mainConfig = nullptr;
    UserCredentialSO* _userCredential = nullptr;
    engine::Weak<AuthManager> _authManager;
    engine::Weak<engine::Node> _titleLogo;
    bool _resetCredential = false;
    float _animationWaitDelay = 2.0f;
    engine::Weak<engine::Node> _tosPanel;
    engine::Weak<engine::Toggle> _toogle;
    engine::Weak<engine::Node> _forceUpdatePanel;

    SplashManager();
    ~SplashManager() override;

    void Start() override;

    void Initialize();
    void CheckTOS();
    void HandleTosValue(bool isAgree);
    void CheckVersion();
    void CheckLogin();
    void ShowLoginPanel();
    engine::Routine WaitForAnimation(float delay);

    // How far the logo starts above its place, in canvas units.
    static constexpr float kLogoRise = 1000.0f;

private:
    std::unique_ptr<AuthModel> _authModel;
    std::unique_ptr<VersionManager> _versionManager;
    engine::Subscription _tosSubscription;
    engine::Subscription _versionSubscription;
};

}  // namespace Trelvani
