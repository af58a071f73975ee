/*
 * Keeps the typed text and shows it through a Text component. Insert and Backspace build a new
 * string and hand it to SetText, which stores it, refreshes the display and then raises
 * onValueChanged. Focus is shared through Input, so activating one field first ends editing in
 * another.
 */
#include "engine/gfx/input_field.h"

#include <SDL.h>

#include <cmath>

#include "engine/base/utf8.h"
#include "engine/core/node.h"

namespace engine {

void InputField::SetText(const std::string& text) {
    // Unchanged text raises nothing, so a listener that sets the same text again does not loop.
    if (text == text_) return;
    text_ = text;
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = text;
    Refresh();
}

void InputField::Insert(const std::string& typed) {
    // Control characters are not text; a malformed byte is dropped.
    std::string next = text_;
    std::size_t count = utf8::CountCharacters(next);
    bool added = false;
    for (std::size_t i = 0; i < typed.size();) {
        const auto sequence = utf8::DecodeAt(typed, i);
        const char32_t c = sequence.codePoint;
        if (sequence.valid && c >= 0x20 && c != 0x7f) {
            // With a limit of 5 and 4 characters present, typing "ab" adds only the "a".
            if (characterLimit > 0 && int(count) >= characterLimit) break;
            next.append(typed, i, sequence.length);
            ++count;
            added = true;
        }
        i += sequence.length;
    }
    // One call for the whole input, so onValueChanged comes once however many characters were
    // added.
    if (added) SetText(next);
}

void InputField::Backspace() {
    if (text_.empty()) return;
    // Cuts at the start of the last character, so one of several bytes goes as a whole.
    SetText(text_.substr(0, utf8::LastCharacterStart(text_)));
}

void InputField::ActivateInputField() {
    if (!Usable()) return;
    if (!focused_) {
        if (auto* other = dynamic_cast<InputField*>(Input::Focus()); other && other != this)
            other->DeactivateInputField();
        focused_ = true;
        caretTime_ = 0;
        Input::SetFocus(this);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    }
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first, so a second call, even from an onEndEdit listener, returns at once.
    focused_ = false;
    if (Input::Focus() == this) {
        Input::SetFocus(nullptr);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    }
    Refresh();
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEvent&) { ActivateInputField(); }

void InputField::Update(float dt) {
    Selectable::Update(dt);
    // A field that stops being usable while focused ends its editing here.
    if (focused_ && !Usable()) DeactivateInputField();
    if (focused_) {
        caretTime_ += dt;
        Refresh();
    }
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::OnDestroy() {
    // Input holds a raw pointer, which must not outlive the field.
    if (Input::Focus() == this) Input::SetFocus(nullptr);
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password) return text_;
    const std::string mask = utf8::Encode(maskCharacter);
    std::string shown;
    for (std::size_t i = 0, n = utf8::CountCharacters(text_); i < n; ++i) shown += mask;
    return shown;
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) {
        t->richText = false;  // a typed "<color=red>" shows as typed
        t->text = DisplayText();
        // The caret blinks while focused (half a second on, half off).
        t->caret = focused_ && std::fmod(caretTime_, 1.0f) < 0.5f;
        t->showEnd = focused_;
        t->clipToRect = true;
    }
    if (Text* p = placeholder.Get()) {
        // Focusing hides the placeholder even while the text is empty.
        if (Node* pn = p->node()) pn->SetActive(text_.empty() && !focused_);
    }
}

}  // namespace engine
