#pragma once
// InputField: focus, text input through SDL, a character limit and a password mask.
#include <string>

#include "engine/base/event.h"
#include "engine/core/weak.h"
#include "engine/gfx/selectable.h"
#include "engine/gfx/text.h"

namespace engine {

class InputField : public Selectable {
    NARVO_COMPONENT(InputField)
public:
    enum class ContentType { Standard, Password };

    // Shows the text as typed, as plain text (masked for passwords), and the caret.
    Weak<Text> textComponent;
    Weak<Text> placeholder;  // shown while the text is empty
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // characters (code points); 0: none
    char32_t maskCharacter = U'*';
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& GetText() const { return text_; }
    // What the field shows: the text, or one mask character per character for a password.
    std::string DisplayText() const;
    void SetText(const std::string& text);  // raises onValueChanged when it changes
    void SetTextWithoutNotify(const std::string& text);
    bool IsFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    // Editing, as SDL text-input and key events drive it.
    void Insert(const std::string& typed);
    void Backspace();

    void Update(float dt) override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerClick(PointerEvent& e) override;

private:
    void Refresh();
    std::string text_;
    bool focused_ = false;
    float caretTime_ = 0;
};

}  // namespace engine
