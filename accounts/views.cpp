#include "accounts/auth_manager.h"
#include "accounts/login_view.h"
#include "accounts/register_view.h"

#include <SDL.h>

#include <functional>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {
namespace {

std::string FieldText(const engine::Weak<engine::InputField>& field) {
    const engine::InputField* f = field.Get();
    // A missing field reads as empty text, which the account rules then refuse as too short.
    return f != nullptr ? f->GetText() : std::string();
}

void SetLine(const engine::Weak<engine::Text>& line, const std::string& message) {
    if (engine::Text* t = line.Get()) t->text = message;
}

// The desktop keys of a form: Tab moves the focus to the next field (Shift+Tab to the one
// before, both around the ends; with no field focused, Tab focuses the first), Enter in a field
// submits. `fieldFocused` carries whether one of the fields had the focus at the end of the last
// frame: Enter takes the focus away from the field while the frame's keys are read, before the
// view's Update sees it.
void HandleFormKeys(const std::vector<engine::InputField*>& fields, bool& fieldFocused,
                    const std::function<void()>& submit) {
    int focused = -1;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (fields[i] && fields[i]->IsFocused()) focused = i;
    const bool enter =
        engine::Input::GetKeyDown(SDLK_RETURN) || engine::Input::GetKeyDown(SDLK_KP_ENTER);
    if (engine::Input::GetKeyDown(SDLK_TAB) && !fields.empty() &&
        (focused >= 0 || engine::Input::Focus() == nullptr)) {
        const int n = static_cast<int>(fields.size());
        const bool back = (SDL_GetModState() & KMOD_SHIFT) != 0;
        const int next = focused < 0 ? 0 : (focused + (back ? n - 1 : 1)) % n;
        if (fields[next]) fields[next]->ActivateInputField();
    } else if (enter && (focused >= 0 || fieldFocused)) {
        if (focused >= 0) fields[focused]->DeactivateInputField();
        fieldFocused = false;
        submit();
        return;
    }
    fieldFocused = false;
    for (auto* field : fields)
        if (field && field->IsFocused()) fieldFocused = true;
}

// Typing into any of `fields` clears `line`: an error stays only until the player acts on it.
void ClearLineOnTyping(const std::vector<engine::InputField*>& fields,
                       const engine::Weak<engine::Text>& line,
                       std::vector<engine::Subscription>& subscriptions) {
    subscriptions.clear();
    for (auto* field : fields) {
        if (!field) continue;
        subscriptions.push_back(
            field->onValueChanged.Subscribe([line](const std::string&) { SetLine(line, {}); }));
    }
}

}  // namespace

void LoginView::Start() {
    ClearLineOnTyping({_usernameField.Get(), _passwordField.Get()}, _notifText, _typing);
}

void LoginView::Update(float) {
    HandleFormKeys({_usernameField.Get(), _passwordField.Get()}, _fieldFocused,
                   [this] { ClickLogin(); });
}

void RegisterView::Start() {
    ClearLineOnTyping({_usernameField.Get(), _passwordField.Get(), _repeatPasswordField.Get()},
                      _notifText, _typing);
}

void RegisterView::Update(float) {
    HandleFormKeys({_usernameField.Get(), _passwordField.Get(), _repeatPasswordField.Get()},
                   _fieldFocused, [this] { ClickRegister(); });
}

void LoginView::ClickLogin() {
    // Cleared before the call, because refused input writes its message while DoLogin is still
    // running and clearing afterwards would erase it.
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
