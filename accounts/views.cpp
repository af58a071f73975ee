#include "accounts/auth_manager.h"
#include "accounts/login_view.h"
#include "accounts/register_view.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {
namespace {

std::string FieldText(const engine::Weak<engine::InputField>& field) {
    const engine::InputField* f = field.Get();
    return f != nullptr ? f->GetText() : std::string();
}

void SetLine(const engine::Weak<engine::Text>& line, const std::string& message) {
    if (engine::Text* t = line.Get()) t->text = message;
}

}  // namespace

void LoginView::ClickLogin() {
    SetLine(_notifText, std::string());
    if (_authManager != nullptr)
        _authManager->DoLogin(FieldText(_usernameField), FieldText(_passwordField));
}

void LoginView::ClickOpenRegister() {
    if (_authManager != nullptr) _authManager->ShowRegister();
}

void LoginView::ShowLoginMessage(const std::string& message) { SetLine(_notifText, message); }

void LoginView::OpenPanel() {
    node()->SetActive(true);
    SetLine(_notifText, std::string());
}

void LoginView::ClosePanel() {
    node()->SetActive(false);
    SetLine(_notifText, std::string());
}

void RegisterView::ClickRegister() {
    SetLine(_notifText, std::string());
    if (_authManager != nullptr) {
        _authManager->DoRegister(FieldText(_usernameField), FieldText(_passwordField),
                                 FieldText(_repeatPasswordField));
    }
}

void RegisterView::ClickOpenLogin() {
    if (_authManager != nullptr) _authManager->ShowLogin();
}

void RegisterView::ShowRegisterMessage(const std::string& message) { SetLine(_notifText, message); }

void RegisterView::OpenPanel() {
    node()->SetActive(true);
    SetLine(_notifText, std::string());
}

void RegisterView::ClosePanel() {
    node()->SetActive(false);
    SetLine(_notifText, std::string());
}

}  // namespace Trelvani
