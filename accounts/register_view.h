#pragma once
// The registration panel: user name, password and repeated password (both masked), one
// message line, the registration button and the way back to login. It shows and hides its own
// node.
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace Trelvani {

class AuthManager;

class RegisterView : public engine::Component {
    NARVO_COMPONENT(RegisterView)
public:
    // Scene-set.
    engine::Weak<engine::InputField> _usernameField;
    engine::Weak<engine::InputField> _passwordField;
    engine::Weak<engine::InputField> _repeatPasswordField;
    engine::Weak<engine::Text> _notifText;

    void Construct(AuthManager* authManager) { _authManager = authManager; }
    void ClickRegister();
    void ClickOpenLogin();
    void ShowRegisterMessage(const std::string& message);
    void OpenPanel();
    void ClosePanel();

    // Tab between the fields, Enter submits; typing clears the message line.
    void Start() override;
    void Update(float dt) override;

private:
    AuthManager* _authManager = nullptr;
    std::vector<engine::Subscription> _typing;
    bool _fieldFocused = false;
};

}  // namespace Trelvani
