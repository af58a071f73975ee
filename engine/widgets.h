#pragma once
// User-interface components: Image, Text, Button, Toggle, InputField, ScrollRect, RectMask,
// VerticalLayout, GridLayout, and PointerListener for game code that only listens.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "engine/text_render.h"
#include "engine/weak.h"

namespace engine {

class Node;
class Picture;

// Drawn by the renderer pass in tree order. `color` is the tint (times the node's alpha).
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    virtual void Draw(Renderer& renderer, const RectF& rect, float degrees, Vec2f pivot, float alpha) = 0;
    // The tint a selectable applies on top of `color` (pressed and disabled looks).
    Color stateTint = Color::White();
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    const char* TypeName() const override { return "Image"; }

    std::string sprite;         // asset name; empty draws a plain rect in `color`
    Type type = Type::Simple;
    float fillAmount = 1.0f;    // Filled: the left part shown, 0..1
    bool preserveAspect = false;

    // A decoded picture (see picture.h) shown instead of the sprite, drawn like a simple or
    // filled sprite with `color` and the node's alpha; null goes back to the sprite.
    void SetPicture(std::shared_ptr<Picture> picture) { picture_ = std::move(picture); }
    const std::shared_ptr<Picture>& GetPicture() const { return picture_; }

    void Draw(Renderer& renderer, const RectF& rect, float degrees, Vec2f pivot, float alpha) override;

private:
    void DrawTexture(Renderer& renderer, SDL_Texture* texture, RectF dst, float degrees, Vec2f pivot, Color tint);
    std::shared_ptr<Picture> picture_;
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    const char* TypeName() const override { return "Text"; }

    std::string text;
    int fontSize = 28;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool richText = true;
    float lineSpacing = 1.0f;
    // A text caret drawn after the last character (an input field sets it while editing); it is
    // not part of `text`.
    bool caret = false;
    // Shows the end of a one-line text that is wider than its rect (an input field being
    // edited keeps what is typed in view).
    bool showEnd = false;
    // Draws only inside its own rect (an input field's text never runs over the field's border).
    bool clipToRect = false;

    // Height the text needs at a width (for layouts), in canvas units.
    float PreferredHeight(float width);
    float PreferredWidth();

    void Draw(Renderer& renderer, const RectF& rect, float degrees, Vec2f pivot, float alpha) override;
    void OnDestroy() override;
    ~Text() override;

private:
    TextStyle Style() const;
    void ReleaseTexture();
    void DrawCaret(Renderer& renderer, float x, float y, Color tint);
    std::string cacheKey_;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    int lastLineWidth_ = 0;  // of the cached layout, for the caret
    int lastLineY_ = 0;
    std::uint64_t rendererId_ = 0;  // the renderer opening the texture belongs to
};

// Clips the node's children (and their subtrees) to the node's rect, for drawing and hits.
class RectMask : public Component {
public:
    const char* TypeName() const override { return "RectMask"; }
};

// Base of the interactive controls: interactable flag and the pressed / disabled look, which
// tints `targetGraphic` (the node's Image unless set).
class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Weak<Graphic> targetGraphic;
    Color pressedTint = Color{200, 200, 200, 255};
    Color disabledTint = Color{160, 160, 160, 180};

    bool Pressed() const { return pressed_; }
    void Awake() override;
    void Update(float dt) override;
    void OnDisable() override;
    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;

protected:
    bool Usable() const;
    bool pressed_ = false;
};

class Button : public Selectable {
public:
    const char* TypeName() const override { return "Button"; }
    Event<> onClick;
    // Listeners kept by the button for its lifetime.
    void AddListener(std::function<void()> listener);
    void RemoveAllListeners();
    // Clicks as if tapped (when interactable and active).
    void Click();

    void OnPointerClick(PointerEvent& e) override;

private:
    std::vector<Subscription> listeners_;
};

class Toggle : public Selectable {
public:
    const char* TypeName() const override { return "Toggle"; }
    Weak<Node> graphic;  // shown while on (a check mark)
    Event<bool> onValueChanged;

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on);  // raises onValueChanged when the value changes
    void SetIsOnWithoutNotify(bool on);
    void AddListener(std::function<void(bool)> listener);

    void Start() override;
    void OnPointerClick(PointerEvent& e) override;

private:
    void Refresh();
    bool isOn_ = false;
    std::vector<Subscription> listeners_;
};

class InputField : public Selectable {
public:
    enum class ContentType { Standard, Password };
    const char* TypeName() const override { return "InputField"; }

    // Shows the text as typed, as plain text (masked for passwords), and the caret.
    Weak<Text> textComponent;
    Weak<Text> placeholder;    // shown while the text is empty
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;    // characters (code points); 0: none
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
    void Insert(const std::string& utf8);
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

// A vertical scroll view: `content` (a child of `viewport`, its top at the viewport's top) moves
// up and down by drag, wheel and inertia. verticalNormalizedPosition is 1 at the top and 0 at the
// bottom; while the content fits in the viewport it reads 1.
class ScrollRect : public Component, public PointerHandler {
public:
    const char* TypeName() const override { return "ScrollRect"; }
    Weak<Node> content;
    Weak<Node> viewport;  // the node's own rect when unset
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 60.0f;  // canvas units per wheel step
    Event<float> onValueChanged;      // the normalized position

    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    // Scrolled distance from the top, canvas units, and the most it can be.
    float Offset();
    float MaxOffset();
    void SetOffset(float offset);
    void StopMovement() { velocity_ = 0; }

    void Awake() override;
    void Update(float dt) override;
    bool WantsDrag() const override { return true; }
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    bool WantsScroll() const override { return true; }
    void OnScroll(PointerEvent& e) override;

private:
    Node* Viewport();
    bool dragging_ = false;
    float velocity_ = 0;
    float lastDragDelta_ = 0;
    float lastDragTime_ = 0;
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Lays the active children out top to bottom: each keeps its height; with controlChildWidth each
// fills the width between the paddings. With fitHeight the node's own height follows its rows.
class VerticalLayout : public Component {
public:
    const char* TypeName() const override { return "VerticalLayout"; }
    Padding padding;
    float spacing = 0;
    bool controlChildWidth = true;
    bool fitHeight = true;
    void Apply();
};

// Lays the active children out in cells, left to right and top to bottom. `columns` 0 fits as
// many columns as the width allows. With fitHeight the node's own height follows its rows.
class GridLayout : public Component {
public:
    const char* TypeName() const override { return "GridLayout"; }
    Padding padding;
    Vec2f cellSize{100, 100};
    Vec2f spacing{0, 0};
    int columns = 0;
    bool centerRows = false;
    bool fitHeight = true;
    void Apply();
};

// Pointer events as events, for components that only listen (the pointer-down position is the
// screen position).
class PointerListener : public Component, public PointerHandler {
public:
    const char* TypeName() const override { return "PointerListener"; }
    Event<Vec2f> onPointerDown;
    Event<Vec2f> onPointerUp;
    Event<Vec2f> onClick;
    void OnPointerDown(PointerEvent& e) override { onPointerDown.Invoke(e.position); }
    void OnPointerUp(PointerEvent& e) override { onPointerUp.Invoke(e.position); }
    void OnPointerClick(PointerEvent& e) override { onClick.Invoke(e.position); }
};

}  // namespace engine
