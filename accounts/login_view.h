#pragma once
// The login panel: user name and (masked) password fields, one message line, the login button
// and the switch to registration. It shows and hides its own node.
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace Trelvani {

class AuthManager;

class LoginView : public engine::Component {
    NARVO_COMPONENT(LoginView)
public:
    // Scene-set.
    engine::Weak<engine::InputField> _usernameField;
    engine::Weak<engine::InputField> _passwordField;
    engine::Weak<engine::Text> _notifText;

    void Construct(AuthManager* authManager) { _authManager = authManager; }
    void ClickLogin();
    void ClickOpenRegister();
    void ShowLoginMessage(const std::string& message);
    void OpenPanel();
    void ClosePanel();

private:
    AuthManager* _authManager = nullptr;
};

}  // namespace Trelvani
