/*
 * Holds the text of an input field and keeps the shown text, caret and placeholder in step with
 * it. Insert and Backspace build a new string and pass it to SetText, which stores it, refreshes
 * the display and then notifies. Activation makes the field Input's focus and starts SDL text
 * input, so typed events reach it until it is deactivated, which raises onEndEdit.
 */
#include "engine/input_field.h"

#include <SDL.h>

#include <cmath>

#include "engine/node.h"

namespace engine {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as c3 a9,
// counts once.
std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80) ++n;
    return n;
}
// Encodes one code point in one to four bytes: U+00E9 gives 0xc0 | 3 = c3, then 0x80 | 0x29 = a9.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xc0 | (c >> 6));
        s += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        s += char(0xe0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3f));
        s += char(0x80 | (c & 0x3f));
    } else {
        s += char(0xf0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3f));
        s += char(0x80 | ((c >> 6) & 0x3f));
        s += char(0x80 | (c & 0x3f));
    }
    return s;
}

}  // namespace

void InputField::SetText(const std::string& text) {
    // Stops a listener that sets the same text again from calling itself without end.
    if (text == text_) return;
    text_ = text;
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = text;
    Refresh();
}

void InputField::Insert(const std::string& utf8) {
    std::string add;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7f) continue;  // control characters are not text
        add += char(c);
    }
    if (add.empty()) return;
    std::string next = text_;
    for (std::size_t i = 0; i < add.size();) {
        // The lead byte gives the character's length, so a character goes in whole or not at all:
        // with a limit of 5, "abcd" plus "éf" becomes "abcdé".
        std::size_t n = 1;
        unsigned char c = static_cast<unsigned char>(add[i]);
        if (c >= 0xf0)
            n = 4;
        else if (c >= 0xe0)
            n = 3;
        else if (c >= 0xc0)
            n = 2;
        if (characterLimit > 0 && int(CodePoints(next)) >= characterLimit) break;
        next += add.substr(i, n);
        i += n;
    }
    SetText(next);
}

void InputField::Backspace() {
    if (text_.empty()) return;
    // Steps back over continuation bytes to the lead byte, so "aé" (61 c3 a9) is cut at index 1
    // and leaves "a".
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xc0) == 0x80) --i;
    SetText(text_.substr(0, i));
}

void InputField::ActivateInputField() {
    if (!Usable()) return;
    if (!focused_) {
        // The other field closes first; done later, its SDL_StopTextInput would end the input
        // started here.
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
    // Cleared before onEndEdit is raised, so a listener that deactivates the field again returns
    // at the check above.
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
    // Input holds a plain pointer to this field, which must not outlive it. No onEndEdit is raised
    // from here.
    if (Input::Focus() == this) Input::SetFocus(nullptr);
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password) return text_;
    std::string mask = Utf8(maskCharacter), shown;
    for (std::size_t i = 0, n = CodePoints(text_); i < n; ++i) shown += mask;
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
        // The placeholder also hides while an empty field has the focus, leaving just the caret.
        if (Node* pn = p->node()) pn->SetActive(text_.empty() && !focused_);
    }
}

}  // namespace engine
