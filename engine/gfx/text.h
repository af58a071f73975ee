#pragma once
// Text: UTF-8 with wrapping, alignment, <color=...> tags and line breaks, drawn from a cached
// texture that is made again only when something that changes its pixels changes.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "engine/gfx/graphic.h"
#include "engine/gfx/text_render.h"

namespace engine {

class Text : public Graphic {
    NARVO_COMPONENT(Text)
public:
    Text() { raycastTarget = false; }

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
    // Width of the widest line laid out at a width (wrapping when `wrap` is set), in canvas
    // units: what the text covers, for checks that it fits its rect.
    float LaidOutWidth(float width);

    void Draw(Renderer& renderer, const RectF& rect, float degrees, Vec2f pivot,
              float alpha) override;
    void HashDrawState(DrawHash& hash) const override;
    // Where the text's texture (and its caret) goes for `rect`: measured once per change of
    // the text, its style or its width, without drawing it.
    bool PaintedArea(const RectF& rect, RectF* area) override;
    void OnDestroy() override;
    ~Text() override;

private:
    TextStyle Style() const;
    std::string Key(const RectF& rect, const TextStyle& style) const;
    // The layout for `key` (measured again when the key differs from the last one measured).
    const TextLayout& Measured(Renderer& r, const std::string& key, const TextStyle& style,
                               const RectF& rect);
    // Where a texture of w x h pixels goes in `rect`, in whole pixels.
    Vec2f Placed(const RectF& rect, int w, int h, int lastLineY) const;
    // What PaintedArea found last, for the state whose fingerprint is areaStamp_.
    std::uint64_t areaStamp_ = 0;
    int areaW_ = 0, areaH_ = 0, areaLastLineY_ = 0;
    std::string measuredKey_;
    TextLayout measured_;
    std::uint64_t measuredRenderer_ = 0;
    void ReleaseTexture();
    void DrawCaret(Renderer& renderer, float x, float y, Color tint);
    std::string cacheKey_;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    int lastLineWidth_ = 0;  // of the cached layout, for the caret
    int lastLineY_ = 0;
    std::uint64_t rendererId_ = 0;  // the renderer opening the texture belongs to
};

}  // namespace engine
