#pragma once
// Connects the account model to the login and registration panels, the loading indicator and
// the credential asset. A success stores the credentials, keeps the token and loads the game.
// Answers may arrive after this component is gone; their callbacks hold an engine::Weak to it.
#include <string>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace Trelvani {

class AuthModel;
class LoadingManager;
class LoginView;
class RegisterView;
class UserCredentialSO;

class AuthManager : public engine::Component {
    NARVO_COMPONENT(AuthManager)
public:
    // Scene-set.
    UserCredentialSO* _userCredential = nullptr;
    engine::Weak<LoadingManager> _loadingManager;
    engine::Weak<LoginView> _loginView;
    engine::Weak<RegisterView> _registerView;

    // Raised with the lower-case user name when a login (typed in, or automatic at start-up)
    // or a registration succeeds, before the game scene loads; the analytics writer, which sits
    // in a room above this one, records them.
    static engine::Event<const std::string&> OnLoginSucceeded;
    static engine::Event<const std::string&> OnRegisterSucceeded;

    // Keeps the model (owned by the splash manager) and hands this manager to both panels.
    void Construct(AuthModel* authModel);

    void DoLogin(const std::string& username, const std::string& password);
    void DoRegister(const std::string& username, const std::string& password,
                    const std::string& repeatPassword);
    void ShowLogin();
    void ShowRegister();
    void LoadGameScene();

private:
    void OpenLoading();
    void CloseLoading();
    // After a successful login or registration: keeps the credentials and the token, then loads
    // the game.
    void EnterGame(const std::string& username, const std::string& password,
                   const std::string& token);

    AuthModel* _authModel = nullptr;
};

}  // namespace Trelvani
