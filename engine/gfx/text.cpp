/*
 * Lays out a text, turns it into a texture and draws it aligned in a rect, with an optional caret
 * after the last line. Draw builds a key from the text, its style and its wrap width, and
 * rasterizes again only when that key or the renderer changes. PaintedArea tells where the
 * unturned text will paint without making a texture. Both use the layout kept by Measured and the
 * position from Placed, so a change to sizes or clipping in one has to be made in the other.
 */
#include "engine/gfx/text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gfx/text_render.h"

namespace engine {

TextStyle Text::Style() const {
    TextStyle s;
    s.fontSize = fontSize;
    s.bold = bold;
    // The text's colour is the colour of its runs, a colour tag's replaces it for its run; both
    // go into the texture. Alpha is applied when drawing.
    Color c = color * stateTint;
    // Opaque here, so fading a text changes neither its key nor its texture.
    c.a = 255;
    s.color = c;
    s.alignment = alignment;
    s.wrap = wrap;
    s.richText = richText;
    s.lineSpacing = lineSpacing;
    return s;
}

float Text::PreferredHeight(float width) {
    Renderer* r = Renderer::Current();
    if (!r || text.empty()) return 0;
    return float(r->Texts().Layout(text, Style(), width).height);
}

// Wrapping is switched off for this measurement, so the 0 passed as width is no limit.
float Text::PreferredWidth() {
    Renderer* r = Renderer::Current();
    if (!r || text.empty()) return 0;
    TextStyle s = Style();
    s.wrap = false;
    return float(r->Texts().Layout(text, s, 0).width);
}

float Text::LaidOutWidth(float width) {
    Renderer* r = Renderer::Current();
    if (!r || text.empty()) return 0;
    return float(r->Texts().Layout(text, Style(), width).width);
}

// The separator keeps the end of the text from running into the font size. The width counts only
// when wrapping and the position not at all, so moving a text or resizing an unwrapped one keeps
// its texture.
std::string Text::Key(const RectF& rect, const TextStyle& style) const {
    std::string key = text;
    key += '\x1f';
    key += std::to_string(fontSize) + (bold ? "b" : "r") + std::to_string(int(alignment)) +
           (wrap ? "w" : "n") + (richText ? "t" : "p") + std::to_string(lineSpacing) + "/" +
           std::to_string(wrap ? Px(rect.w) : 0) + "#" + std::to_string(style.color.r) + "," +
           std::to_string(style.color.g) + "," + std::to_string(style.color.b);
    return key;
}

// The result refers to measured_, which the next call with another key or renderer overwrites.
const TextLayout& Text::Measured(Renderer& r, const std::string& key, const TextStyle& style,
                                 const RectF& rect) {
    if (key != measuredKey_ || measuredRenderer_ != r.Id()) {
        measured_ = r.Texts().Layout(text, style, wrap ? float(Px(rect.w)) : 0.f);
        measuredKey_ = key;
        measuredRenderer_ = r.Id();
    }
    return measured_;
}

Vec2f Text::Placed(const RectF& rect, int w, int h, int lastLineY) const {
    // Alignment counts row by row from the top left: 5 gives column 2 and row 1, the middle of the
    // right edge.
    const int column = int(alignment) % 3, row = int(alignment) / 3;
    float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.w - w) / 2 : rect.x + rect.w - w;
    float y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.h - h) / 2 : rect.y + rect.h - h;
    // A single line too wide for the rect is shifted left until its end shows, leaving room for
    // the caret: at font size 14 that is 3 pixels, a gap of 1 and a caret of 2.
    if (showEnd && lastLineY == 0 && w > rect.w)
        x = rect.x + rect.w - w - std::max(3.f, fontSize / 7.f);
    return Vec2f{std::round(x), std::round(y)};
}

bool Text::PaintedArea(const RectF& rect, RectF* area) {
    Renderer* r = Renderer::Current();
    if (!r) return false;
    TTF_Font* font = (caret || text.empty()) ? r->Texts().Font(fontSize, bold) : nullptr;
    const float caretW = std::max(2.f, fontSize / 14.f);
    const float caretH = font ? float(TTF_FontHeight(font)) : float(fontSize);
    if (text.empty()) {
        if (!caret) {
            *area = RectF{rect.x, rect.y, 0, 0};
            return true;
        }
        // The caret alone, at the aligned edge: its rect, widened to whole pixels.
        *area = RectF{rect.x - caretW - 1, rect.y - caretH - 1, rect.w + 2 * caretW + 2,
                      rect.h + 2 * caretH + 2};
        return true;
    }
    // Measured again only when the text, its style or its width changed (asked every frame).
    DrawHash stamp;
    HashDrawState(stamp);
    // HashDrawState covers neither the wrap width nor the renderer, and the layout depends on
    // both.
    stamp.Add(wrap ? Px(rect.w) : 0);
    stamp.Add(r->Id());
    if (stamp.Value() != areaStamp_) {
        const TextStyle style = Style();
        const TextLayout& layout = Measured(*r, Key(rect, style), style, rect);
        areaW_ = std::min(layout.width, 4096);
        areaH_ = std::min(layout.height, 4096);
        areaLastLineY_ =
            layout.lines.empty() ? 0 : int(layout.lines.size() - 1) * layout.lineHeight;
        areaStamp_ = stamp.Value();
    }
    const int w = areaW_, h = areaH_, lastLineY = areaLastLineY_;
    if (w <= 0 || h <= 0) {  // nothing is drawn
        *area = RectF{rect.x, rect.y, 0, 0};
        return true;
    }
    const Vec2f at = Placed(rect, w, h, lastLineY);
    RectF painted{at.x, at.y, float(w), float(h)};
    if (caret)  // after the last line, at most a pixel past the texture's right edge
        painted =
            RectF{at.x, at.y, float(w) + 1 + caretW, std::max(float(h), float(lastLineY) + caretH)};
    // The same test as in Draw: only the text's own size decides, so a caret that sticks out of a
    // rect large enough for the text is not clipped there and stays in the area here.
    if (clipToRect && (w > rect.w || h > rect.h)) painted = painted.Intersect(rect);
    *area = painted;
    return true;
}

void Text::Draw(Renderer& r, const RectF& rect, float degrees, Vec2f pivot, float alpha) {
    Color tint = (color * stateTint).WithAlpha(alpha);
    if (tint.a == 0) return;
    int column = int(alignment) % 3, row = int(alignment) / 3;
    if (text.empty()) {
        if (caret) {
            TTF_Font* font = r.Texts().Font(fontSize, bold);
            float h = font ? float(TTF_FontHeight(font)) : float(fontSize);
            float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.w / 2 : rect.x + rect.w;
            float y = row == 0   ? rect.y
                      : row == 1 ? rect.y + (rect.h - h) / 2
                                 : rect.y + rect.h - h;
            r.FillRect(RectF{std::round(x), std::round(y), std::max(2.f, fontSize / 14.f), h},
                       tint);
        }
        return;
    }
    // The texture stays until something that changes its pixels changes.
    const TextStyle style = Style();
    std::string key = Key(rect, style);
    // Has to come before the key test: an unchanged text has the same key under a new renderer and
    // would otherwise draw with the old pointer.
    if (rendererId_ != r.Id()) {  // a texture of a closed renderer went with it
        texture_ = nullptr;
        cacheKey_.clear();
    }
    if (key != cacheKey_) {
        ReleaseTexture();
        const TextLayout& layout = Measured(r, key, style, rect);
        texture_ = r.Texts().Rasterize(layout, style, &texW_, &texH_);
        rendererId_ = r.Id();
        // Stored even when rasterizing gave null, so a failure is not tried again until the key
        // changes. The local key is moved from and must not be read below.
        cacheKey_ = std::move(key);
        lastLineWidth_ = layout.lines.empty() ? 0 : layout.lines.back().width;
        lastLineY_ = layout.lines.empty() ? 0 : int(layout.lines.size() - 1) * layout.lineHeight;
    }
    if (!texture_) return;
    const Vec2f at = Placed(rect, texW_, texH_, lastLineY_);
    const float x = at.x, y = at.y;
    // The pivot arrives relative to the rect and is passed on relative to the texture: with a text
    // 40 wide centred in a rect 100 wide, 50 becomes 50 - 30 = 20, still the middle.
    Vec2f p{pivot.x - (x - rect.x), pivot.y - (y - rect.y)};
    const bool clip = clipToRect && (texW_ > rect.w || texH_ > rect.h);
    if (clip) r.PushClip(rect);
    // White, because the colour is already in the pixels and only the alpha is left to apply.
    r.Draw(texture_, nullptr, RectF{x, y, float(texW_), float(texH_)},
           Color::White().WithAlpha(tint.a / 255.f), degrees, p);
    if (caret) DrawCaret(r, x, y, tint);
    if (clip) r.PopClip();
}

// PaintedArea compares this hash to decide whether its stored size still holds, so a new field
// that affects drawing belongs here, and in Key as well if it changes the texture.
void Text::HashDrawState(DrawHash& h) const {
    h.Add(std::string_view(text));
    h.Add(color);
    h.Add(stateTint);
    h.Add(fontSize);
    h.Add(lineSpacing);
    h.Add(alignment);
    const std::uint8_t flags = std::uint8_t(bold) | std::uint8_t(wrap) << 1 |
                               std::uint8_t(richText) << 2 | std::uint8_t(caret) << 3 |
                               std::uint8_t(showEnd) << 4 | std::uint8_t(clipToRect) << 5;
    h.Add(flags);
}

void Text::DrawCaret(Renderer& r, float x, float y, Color tint) {
    TTF_Font* font = r.Texts().Font(fontSize, bold);
    float h = font ? float(TTF_FontHeight(font)) : float(fontSize);
    int column = int(alignment) % 3;
    float lineX = column == 0   ? 0.f
                  : column == 1 ? float(texW_ - lastLineWidth_) / 2
                                : float(texW_ - lastLineWidth_);
    r.FillRect(RectF{x + std::round(lineX) + lastLineWidth_ + 1, y + lastLineY_,
                     std::max(2.f, fontSize / 14.f), h},
               tint);
}

void Text::ReleaseTexture() {
    Renderer* r = Renderer::Current();
    // SDL frees a renderer's textures along with it, so the handle is destroyed only while the
    // renderer that made it is current; otherwise it is just forgotten.
    if (texture_ && r && r->Id() == rendererId_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    cacheKey_.clear();
}

void Text::OnDestroy() { ReleaseTexture(); }

// Harmless after OnDestroy, which has already set the pointer to null.
Text::~Text() { ReleaseTexture(); }

}  // namespace engine
