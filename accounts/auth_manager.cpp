#include "accounts/auth_manager.h"

#include "accounts/auth_model.h"
#include "accounts/login_view.h"
#include "accounts/register_view.h"
#include "engine/core/scene.h"
#include "shell/loading_manager.h"
#include "shell/scene_name.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

void AuthManager::Construct(AuthModel* authModel) {
    _authModel = authModel;
    if (LoginView* login = _loginView.Get()) login->Construct(this);
    if (RegisterView* reg = _registerView.Get()) reg->Construct(this);
}

void AuthManager::OpenLoading() {
    if (LoadingManager* loading = _loadingManager.Get()) loading->OpenLoading();
}

void AuthManager::CloseLoading() {
    if (LoadingManager* loading = _loadingManager.Get()) loading->CloseLoading();
}

void AuthManager::EnterGame(const std::string& username, const std::string& password,
                            const std::string& token) {
    // Without a credential asset the game still loads, but neither the credentials nor the token
    // is kept.
    if (_userCredential != nullptr) {
        _userCredential->SaveCredential(username, password);
        _userCredential->SetToken(token);
    }
    LoadGameScene();
}

engine::Event<const std::string&> AuthManager::OnLoginSucceeded;
engine::Event<const std::string&> AuthManager::OnRegisterSucceeded;

void AuthManager::DoLogin(const std::string& username, const std::string& password) {
    if (_authModel == nullptr) return;
    const std::string lower = ToLowerAscii(username);
    // Opened before the request, because the model calls back before it returns when validation
    // fails; opening it afterwards would leave the indicator up with nothing left to close it.
    OpenLoading();
    engine::Weak<AuthManager> self(this);
    // The lambda holds its own copies of the name and password, since the caller's strings may be
    // gone when the answer arrives.
    _authModel->DoLogin(lower, password, [self, lower, password](const LoginResult& result) {
        AuthManager* manager = self.get();
        // With the component gone the whole answer is dropped: no event, no stored credentials and
        // no scene change.
        if (manager == nullptr) return;
        manager->CloseLoading();
        if (result.success) {
            OnLoginSucceeded.Invoke(lower);
            manager->EnterGame(lower, password, result.token);
        } else if (LoginView* login = manager->_loginView.Get()) {
            login->ShowLoginMessage(result.message);
        }
    });
}

void AuthManager::DoRegister(const std::string& username, const std::string& password,
                             const std::string& repeatPassword) {
    if (_authModel == nullptr) return;
    const std::string lower = ToLowerAscii(username);
    OpenLoading();
    engine::Weak<AuthManager> self(this);
    _authModel->DoRegister(lower, password, repeatPassword,
                           [self, lower, password](const RegisterResult& result) {
                               AuthManager* manager = self.get();
                               if (manager == nullptr) return;
                               manager->CloseLoading();
                               if (result.success) {
                                   OnRegisterSucceeded.Invoke(lower);
                                   // A registration leads straight into the game: its answer
                                   // carries a token that is used just as a login's is.
                                   manager->EnterGame(lower, password, result.token);
                               } else if (RegisterView* reg = manager->_registerView.Get()) {
                                   reg->ShowRegisterMessage(result.message);
                               }
                           });
}

void AuthManager::ShowLogin() {
    LoginView* login = _loginView.Get();
    RegisterView* reg = _registerView.Get();
    // Both panels close before one opens, so the result does not depend on which was showing.
    if (login) login->ClosePanel();
    if (reg) reg->ClosePanel();
    if (login) login->OpenPanel();
}

void AuthManager::ShowRegister() {
    LoginView* login = _loginView.Get();
    RegisterView* reg = _registerView.Get();
    if (login) login->ClosePanel();
    if (reg) reg->ClosePanel();
    if (reg) reg->OpenPanel();
}

void AuthManager::LoadGameScene() { engine::LoadScene(SceneName::GameScene); }

}  // namespace Trelvani
