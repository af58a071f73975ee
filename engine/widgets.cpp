/*
 * Implements the UI widgets: images and texts draw themselves into the rect the draw pass hands
 * them, controls turn input into state and events, and layouts place child nodes. The controls do
 * no drawing; they write tints, text and active flags to the graphics they refer to, which show
 * when those are next drawn. The notifying setters of Toggle and InputField ignore an unchanged
 * value, then store, refresh and invoke the event in that order, so listeners find the new state
 * in place.
 */
#include "engine/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx_node.h"
#include "engine/picture.h"
#include "engine/sprite_cache.h"
#include "engine/text_render.h"

namespace engine {
namespace {

// Rounds to whole pixels but never below 1, so a rect 0.3 wide still asks for a texture of a valid
// size.
int Px(float v) { return std::max(1, int(std::lround(v))); }

}  // namespace

// ---- Image ----

void Image::Draw(Renderer& r, const RectF& rect, float degrees, Vec2f pivot, float alpha) {
    Color tint = (color * stateTint).WithAlpha(alpha);
    if (tint.a == 0 || rect.w <= 0 || rect.h <= 0) return;
    SpriteCache& cache = r.Sprites();
    // A picture takes precedence over the sprite. Its texture is requested without a colour, so
    // the full tint is passed when drawing, unlike the sprite path below.
    if (picture_) {
        SDL_Texture* t = picture_->Texture(r);
        float w = float(picture_->Width()), h = float(picture_->Height());
        RectF dst = rect;
        if (preserveAspect && w > 0 && h > 0) {
            // Fits the picture inside the rect and centres it: 50x50 in a 200x100 rect gives s =
            // min(4, 2) = 2, so a 100x100 image moved 50 to the right.
            float s = std::min(rect.w / w, rect.h / h);
            dst = RectF{rect.x + (rect.w - w * s) / 2, rect.y + (rect.h - h * s) / 2, w * s, h * s};
            // The pivot is relative to the top left of what is drawn. Taking off the shift keeps
            // the rotation centre at the same canvas point.
            pivot.x -= dst.x - rect.x;
            pivot.y -= dst.y - rect.y;
        }
        if (t)
            DrawTexture(r, t, dst, degrees, pivot, tint);
        else
            r.Draw(cache.Placeholder(), nullptr, dst, Color::White().WithAlpha(alpha), degrees, pivot);
        return;
    }
    if (sprite.empty()) {
        r.FillRect(rect, tint);
        return;
    }
    const SpriteInfo* info = cache.Info(sprite);
    if (!info) {
        r.Draw(cache.Placeholder(), nullptr, rect, Color::White().WithAlpha(alpha), degrees, pivot);
        return;
    }
    RectF dst = rect;
    if (preserveAspect && info->width > 0 && info->height > 0) {
        float s = std::min(rect.w / info->width, rect.h / info->height);
        dst.w = info->width * s;
        dst.h = info->height * s;
        dst.x = rect.x + (rect.w - dst.w) / 2;
        dst.y = rect.y + (rect.h - dst.h) / 2;
        pivot.x -= dst.x - rect.x;
        pivot.y -= dst.y - rect.y;
    }
    // The image's own colour goes into its texture; only the node's (group) alpha is applied
    // when drawing, so a fade costs no new texture.
    const Color own = color * stateTint;
    const bool sliced = type == Type::Sliced && info->HasSlice();
    SDL_Texture* t = sliced ? cache.GetSliced(sprite, Px(dst.w), Px(dst.h), own)
                            : cache.Get(sprite, Px(dst.w), Px(dst.h), own);
    if (!t) {
        r.Draw(cache.Placeholder(), nullptr, dst, Color::White().WithAlpha(alpha), degrees, pivot);
        return;
    }
    DrawTexture(r, t, dst, degrees, pivot, Color::White().WithAlpha(alpha));
}

void Image::DrawTexture(Renderer& r, SDL_Texture* t, RectF dst, float degrees, Vec2f pivot, Color tint) {
    // Textures are made at the drawn size: whole pixels copy 1:1, without resampling.
    if (std::fabs(degrees) < 0.01f) {
        // Only unrotated images snap to whole pixels. The pivot moves the other way: x going from
        // 10.4 to 10 adds 0.4 to pivot.x.
        float x = std::round(dst.x), y = std::round(dst.y);
        pivot.x -= x - dst.x;
        pivot.y -= y - dst.y;
        dst = RectF{x, y, float(Px(dst.w)), float(Px(dst.h))};
    }
    if (type == Type::Filled) {
        float f = std::clamp(fillAmount, 0.f, 1.f);
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        // The cut is rounded to whole texels and the drawn width follows from the same count, so
        // the visible part keeps its scale. With 101 texels and a fill of 0.5, 51 are drawn over
        // 51/101 of the width. A zero-width texture returns below, before the division by tw.
        SDL_Rect src{0, 0, int(std::lround(tw * f)), th};
        if (src.w <= 0) return;
        RectF d{dst.x, dst.y, dst.w * float(src.w) / float(tw), dst.h};
        r.Draw(t, &src, d, tint, degrees, pivot);
        return;
    }
    r.Draw(t, nullptr, dst, tint, degrees, pivot);
}

// ---- Text ----

TextStyle Text::Style() const {
    TextStyle s;
    s.fontSize = fontSize;
    s.bold = bold;
    // The text's colour is the colour of its runs, a colour tag's replaces it for its run; both
    // go into the texture. Alpha is applied when drawing.
    Color c = color * stateTint;
    c.a = 255;
    s.color = c;
    s.alignment = alignment;
    s.wrap = wrap;
    s.richText = richText;
    s.lineSpacing = lineSpacing;
    return s;
}

// Measuring needs the current renderer's fonts, so without a renderer the result is 0, the same as
// for empty text.
float Text::PreferredHeight(float width) {
    Renderer* r = Renderer::Current();
    if (!r || text.empty()) return 0;
    return float(r->Texts().Layout(text, Style(), width).height);
}

float Text::PreferredWidth() {
    Renderer* r = Renderer::Current();
    if (!r || text.empty()) return 0;
    // Wrapping is turned off on a copy of the style, so the width does not depend on the rect the
    // text currently has.
    TextStyle s = Style();
    s.wrap = false;
    return float(r->Texts().Layout(text, s, 0).width);
}

void Text::Draw(Renderer& r, const RectF& rect, float degrees, Vec2f pivot, float alpha) {
    Color tint = (color * stateTint).WithAlpha(alpha);
    if (tint.a == 0) return;
    // Alignment counts through rows of three, left to right and top to bottom: 5 gives column 2
    // and row 1, which is right and vertically centred.
    int column = int(alignment) % 3, row = int(alignment) / 3;
    if (text.empty()) {
        // Empty text has no texture or last line to hang the caret on, so it is placed by the
        // alignment alone.
        if (caret) {
            TTF_Font* font = r.Texts().Font(fontSize, bold);
            float h = font ? float(TTF_FontHeight(font)) : float(fontSize);
            float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.w / 2 : rect.x + rect.w;
            float y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.h - h) / 2 : rect.y + rect.h - h;
            r.FillRect(RectF{std::round(x), std::round(y), std::max(2.f, fontSize / 14.f), h}, tint);
        }
        return;
    }
    // The texture stays until something that changes its pixels changes.
    std::string key = text;
    key += '\x1f';
    const TextStyle style = Style();
    // The wrap width enters the key only when wrapping, in the same whole pixels the layout gets,
    // so resizing an unwrapped text keeps its texture. Alpha is left out, so fading does not
    // rasterize again. A new style field that changes the pixels must be added here too.
    key += std::to_string(fontSize) + (bold ? "b" : "r") + std::to_string(int(alignment)) + (wrap ? "w" : "n") +
           (richText ? "t" : "p") + std::to_string(lineSpacing) + "/" + std::to_string(wrap ? Px(rect.w) : 0) + "#" +
           std::to_string(style.color.r) + "," + std::to_string(style.color.g) + "," + std::to_string(style.color.b);
    if (rendererId_ != r.Id()) {  // a texture of a closed renderer went with it
        // The pointer is dropped without destroying it, and clearing the key forces a new texture
        // from the present renderer.
        texture_ = nullptr;
        cacheKey_.clear();
    }
    if (key != cacheKey_) {
        ReleaseTexture();
        TextLayout layout = r.Texts().Layout(text, style, wrap ? float(Px(rect.w)) : 0.f);
        texture_ = r.Texts().Rasterize(layout, style, &texW_, &texH_);
        rendererId_ = r.Id();
        cacheKey_ = key;
        // The layout is gone after this block, so the caret's anchor is kept: with three lines of
        // height 20 the last one starts at 40.
        lastLineWidth_ = layout.lines.empty() ? 0 : layout.lines.back().width;
        lastLineY_ = layout.lines.empty() ? 0 : int(layout.lines.size() - 1) * layout.lineHeight;
    }
    if (!texture_) return;
    float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.w - texW_) / 2 : rect.x + rect.w - texW_;
    float y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.h - texH_) / 2 : rect.y + rect.h - texH_;
    // A single line wider than the rect is pushed left so that its end shows, with a margin for
    // the caret. A 160 wide texture in a 100 wide rect at font size 28 starts at rect.x - 64.
    if (showEnd && lastLineY_ == 0 && texW_ > rect.w) x = rect.x + rect.w - texW_ - std::max(3.f, fontSize / 7.f);
    x = std::round(x);
    y = std::round(y);
    Vec2f p{pivot.x - (x - rect.x), pivot.y - (y - rect.y)};
    const bool clip = clipToRect && (texW_ > rect.w || texH_ > rect.h);
    if (clip) r.PushClip(rect);
    r.Draw(texture_, nullptr, RectF{x, y, float(texW_), float(texH_)}, Color::White().WithAlpha(tint.a / 255.f), degrees,
           p);
    // Drawn before the clip is popped, so an overflowing text's caret is cut at the rect as well.
    if (caret) DrawCaret(r, x, y, tint);
    if (clip) r.PopClip();
}

void Text::DrawCaret(Renderer& r, float x, float y, Color tint) {
    TTF_Font* font = r.Texts().Font(fontSize, bold);
    float h = font ? float(TTF_FontHeight(font)) : float(fontSize);
    int column = int(alignment) % 3;
    // The last line has its own offset inside the texture. Centred, an 80 wide line in a 120 wide
    // texture starts at 20, which puts the caret at 101.
    float lineX = column == 0 ? 0.f : column == 1 ? float(texW_ - lastLineWidth_) / 2 : float(texW_ - lastLineWidth_);
    r.FillRect(RectF{x + std::round(lineX) + lastLineWidth_ + 1, y + lastLineY_, std::max(2.f, fontSize / 14.f), h},
               tint);
}

// Destroys the texture only while the renderer that made it is current, since SDL frees a
// renderer's textures along with it. Calling it again does nothing because the pointer is null by
// then; OnDestroy and the destructor both rely on that.
void Text::ReleaseTexture() {
    Renderer* r = Renderer::Current();
    if (texture_ && r && r->Id() == rendererId_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    cacheKey_.clear();
}

void Text::OnDestroy() { ReleaseTexture(); }

Text::~Text() { ReleaseTexture(); }

// ---- Selectable ----

void Selectable::Awake() {
    // A target assigned beforehand is kept; the Image is only looked up when there is none.
    if (!targetGraphic) {
        if (auto* img = gfx::Find<Image>(gfx::OwnerOf(this))) targetGraphic = Weak<Graphic>(img);
    }
}

bool Selectable::Usable() const { return interactable && gfx::ActiveInHierarchy(gfx::OwnerOf(this)); }

// The tint is written anew on each update, so changing interactable needs no setter to show. Being
// disabled outranks being pressed, and any other value put in the target's stateTint is
// overwritten.
void Selectable::Update(float) {
    if (Graphic* g = targetGraphic.Get())
        g->stateTint = !interactable ? disabledTint : pressed_ ? pressedTint : Color::White();
}

void Selectable::OnDisable() {
    // The pointer-up may not arrive while disabled, so the press is forgotten here rather than
    // showing again later.
    pressed_ = false;
    if (Graphic* g = targetGraphic.Get()) g->stateTint = Color::White();
}

void Selectable::OnPointerDown(PointerEvent&) {
    if (interactable) pressed_ = true;
    Update(0);
}

void Selectable::OnPointerUp(PointerEvent&) {
    pressed_ = false;
    Update(0);
}

// ---- Button ----

void Button::AddListener(std::function<void()> listener) { listeners_.push_back(onClick.Subscribe(std::move(listener))); }

void Button::RemoveAllListeners() { listeners_.clear(); }

// Code that calls this passes the same check as a pointer click, so an unusable button does not
// fire.
void Button::Click() {
    if (Usable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEvent&) { Click(); }

// ---- Toggle ----

void Toggle::AddListener(std::function<void(bool)> listener) {
    listeners_.push_back(onValueChanged.Subscribe(std::move(listener)));
}

void Toggle::Start() { Refresh(); }

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    Refresh();
    onValueChanged.Invoke(on);
}

// Has no test for an equal value, so it also brings the graphic back in line when isOn_ is already
// right.
void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    Refresh();
}

void Toggle::Refresh() {
    if (Node* g = graphic.Get()) gfx::SetActive(g, isOn_);
}

void Toggle::OnPointerClick(PointerEvent&) {
    if (Usable()) SetIsOn(!isOn_);
}

// ---- InputField ----

namespace {
// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes c3 a9 count
// as one character.
std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80) ++n;
    return n;
}
// Encodes one code point in one to four bytes: U+2022 becomes e2 80 a2.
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

// The character limit is not applied here; Insert enforces it before calling this.
void InputField::SetText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    Refresh();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = text;
    Refresh();
}

// Appends at the end of the text. Line breaks and tabs are dropped with the other control
// characters, while the bytes of multi-byte characters are all 0x80 or above and pass the filter.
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
        std::size_t n = 1;
        unsigned char c = static_cast<unsigned char>(add[i]);
        if (c >= 0xf0) n = 4;
        else if (c >= 0xe0) n = 3;
        else if (c >= 0xc0) n = 2;
        // Checked before each whole character, so input that is too long is cut rather than
        // refused: with a limit of 5, "abcd" takes one more character. A limit of 0 or less means
        // none.
        if (characterLimit > 0 && int(CodePoints(next)) >= characterLimit) break;
        next += add.substr(i, n);
        i += n;
    }
    SetText(next);
}

void InputField::Backspace() {
    if (text_.empty()) return;
    // Steps back over continuation bytes to the lead byte, so a whole character goes: from 61 c3
    // a9 only 61 remains.
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xc0) == 0x80) --i;
    SetText(text_.substr(0, i));
}

void InputField::ActivateInputField() {
    if (!Usable()) return;
    if (!focused_) {
        // The field that had the focus ends its edit first, so its SDL_StopTextInput comes before
        // the start below and its onEndEdit fires before this field takes over.
        if (auto* other = dynamic_cast<InputField*>(Input::Focus()); other && other != this) other->DeactivateInputField();
        focused_ = true;
        caretTime_ = 0;
        Input::SetFocus(this);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    }
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before anything else, so a listener of onEndEdit that deactivates the field again
    // returns at once and the event fires once per edit.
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
    // A field that becomes unusable while being edited ends the edit by itself, firing onEndEdit.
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
    if (Input::Focus() == this) Input::SetFocus(nullptr);
}

std::string InputField::DisplayText() const {
    if (contentType != ContentType::Password) return text_;
    // One mask character per code point, not per byte, so the masked length matches what was
    // typed.
    std::string mask = Utf8(maskCharacter), shown;
    for (std::size_t i = 0, n = CodePoints(text_); i < n; ++i) shown += mask;
    return shown;
}

// Pushes the whole state into the text component, so text, caret or richText set there directly
// lasts only until the next refresh.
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
        if (Node* pn = gfx::OwnerOf(p)) gfx::SetActive(pn, text_.empty() && !focused_);
    }
}

// ---- ScrollRect ----

void ScrollRect::Awake() {
    Node* vp = Viewport();
    if (vp && !gfx::Find<RectMask>(vp)) gfx::Add<RectMask>(vp);
}

Node* ScrollRect::Viewport() {
    if (Node* v = viewport.Get()) return v;
    return gfx::OwnerOf(this);
}

float ScrollRect::MaxOffset() {
    Node* c = content.Get();
    Node* v = Viewport();
    if (!c || !v) return 0;
    return std::max(0.f, gfx::WorldRect(c).h - gfx::WorldRect(v).h);
}

// Rect y runs down, so content that has moved up by 50 lies 50 above the viewport's top and the
// offset is 50.
float ScrollRect::Offset() {
    Node* c = content.Get();
    Node* v = Viewport();
    if (!c || !v) return 0;
    return gfx::WorldRect(v).y - gfx::WorldRect(c).y;
}

void ScrollRect::SetOffset(float offset) {
    Node* c = content.Get();
    if (!c) return;
    // The present offset is measured from the rects and the content moved by the difference, so
    // its anchored y need not be 0 at the top.
    float before = Offset();
    float o = std::clamp(offset, 0.f, MaxOffset());
    // Content is anchored at the viewport's top with its pivot at its top: y-up position is the
    // scrolled distance.
    gfx::SetAnchoredY(c, gfx::AnchoredY(c) + (o - before));
    if (std::fabs(o - before) > 1e-4f) onValueChanged.Invoke(VerticalNormalizedPosition());
}

// 1 is the top and 0 the bottom: an offset of 50 out of 200 gives 0.75. Content that fits counts
// as being at the top, which also avoids dividing by zero.
float ScrollRect::VerticalNormalizedPosition() {
    float max = MaxOffset();
    if (max <= 0) return 1.0f;
    return std::clamp(1.0f - Offset() / max, 0.f, 1.f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    velocity_ = 0;
    SetOffset((1.0f - std::clamp(value, 0.f, 1.f)) * MaxOffset());
}

void ScrollRect::Update(float dt) {
    if (!dragging_ && inertia && std::fabs(velocity_) > 1.0f && dt > 0) {
        float before = Offset();
        SetOffset(before + velocity_ * dt);
        if (Offset() == before) velocity_ = 0;  // at an end
        // Raising the rate to dt makes the decay independent of the frame rate: at a rate of 0.25,
        // a velocity of 100 is 50 after half a second and 25 after one.
        velocity_ *= std::pow(decelerationRate, dt);
    } else if (!dragging_) {
        // Reached without inertia or once the speed is down to 1 or less. Setting the offset to
        // itself below has an effect because SetOffset clamps it.
        velocity_ = 0;
        // Content that shrank may leave the offset past the end.
        if (Offset() > MaxOffset() + 0.5f || Offset() < -0.5f) SetOffset(Offset());
    }
}

void ScrollRect::OnBeginDrag(PointerEvent&) {
    dragging_ = true;
    velocity_ = 0;
}

void ScrollRect::OnDrag(PointerEvent& e) {
    if (!vertical) return;
    SetOffset(Offset() - e.delta.y);
    lastDragDelta_ = -e.delta.y;
}

void ScrollRect::OnEndDrag(PointerEvent&) {
    dragging_ = false;
    // Takes the last drag step as one frame at 60 per second: a step of 5 units coasts at 300 per
    // second.
    velocity_ = inertia ? lastDragDelta_ * 60.0f : 0;
    lastDragDelta_ = 0;
}

void ScrollRect::OnScroll(PointerEvent& e) {
    if (!vertical) return;
    velocity_ = 0;
    SetOffset(Offset() - e.scroll * scrollSensitivity);
}

// ---- Layouts ----

void VerticalLayout::Apply() {
    Node* self = gfx::OwnerOf(this);
    if (!self) return;
    RectF r = gfx::LocalRect(self);
    // y is the top of the next child, and inactive children add neither height nor spacing. With
    // top padding 10, spacing 5 and heights 20 and 30, the children start at 10 and 35 and y ends
    // at 65.
    float y = padding.top;
    bool first = true;
    for (Node* child : gfx::ChildrenOf(self)) {
        if (!gfx::ActiveSelf(child)) continue;
        if (!first) y += spacing;
        first = false;
        float h = gfx::LocalRect(child).h;
        float w = controlChildWidth ? r.w - padding.left - padding.right : gfx::LocalRect(child).w;
        gfx::PlaceTopLeft(child, padding.left, y, w, h);
        y += h;
    }
    if (fitHeight) gfx::SetHeight(self, y + padding.bottom);
}

void GridLayout::Apply() {
    Node* self = gfx::OwnerOf(this);
    if (!self) return;
    RectF r = gfx::LocalRect(self);
    int cols = columns;
    if (cols <= 0) {
        // n cells have n - 1 gaps, so one spacing is added before dividing: 320 wide with cells of
        // 100 and spacing 10 gives 330 / 110 = 3 columns.
        float avail = r.w - padding.left - padding.right + spacing.x;
        cols = std::max(1, int(std::floor(avail / std::max(1.f, cellSize.x + spacing.x))));
    }
    std::vector<Node*> items;
    for (Node* child : gfx::ChildrenOf(self))
        if (gfx::ActiveSelf(child)) items.push_back(child);
    // Rounds up, so 7 items in 3 columns take 3 rows.
    int rows = int((items.size() + cols - 1) / cols);
    for (std::size_t i = 0; i < items.size(); ++i) {
        int row = int(i) / cols, col = int(i) % cols;
        float x0 = padding.left;
        if (centerRows) {
            // The last row may be short and is centred by its own width: one cell of 100 in 320,
            // without padding, starts at 110.
            int inRow = std::min<int>(cols, int(items.size()) - row * cols);
            float rowW = inRow * cellSize.x + (inRow - 1) * spacing.x;
            x0 = padding.left + (r.w - padding.left - padding.right - rowW) / 2;
        }
        gfx::PlaceTopLeft(items[i], x0 + col * (cellSize.x + spacing.x), padding.top + row * (cellSize.y + spacing.y),
                          cellSize.x, cellSize.y);
    }
    if (fitHeight)
        gfx::SetHeight(self, padding.top + padding.bottom + (rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0));
}

}  // namespace engine
