#pragma once
// Text on SDL_ttf: rich-text runs (<color=NAME> and <color=#hex> tags), line breaks, wrapping
// to a width, alignment, and rasterization of a laid-out text into one texture. Fonts are
// DejaVu Sans (regular and bold), found at run time; $NARVO_FONT and $NARVO_FONT_BOLD, or
// SetFontPaths, point elsewhere.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gfx/color.h"
#include "engine/gfx/renderer.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct TextRun {
    std::string text;
    Color color;
    bool operator==(const TextRun&) const = default;
};

// Splits `text` into runs of one colour. <color=X> ... </color> nest; a tag whose colour does not
// parse, and any other tag, stays in the text as written. Without `rich` the text is one run.
std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool rich = true);
// The text without its colour tags.
std::string StripRichText(std::string_view text);

struct TextStyle {
    int fontSize = 28;
    bool bold = false;
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // wrap at the rect's width; otherwise lines run on
    bool richText = true;
    float lineSpacing = 1.0f;
};

struct TextLine {
    std::vector<TextRun> runs;
    int width = 0;
    std::string Plain() const;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int width = 0;       // widest line
    int height = 0;      // all lines
    int lineHeight = 0;  // distance between baselines
};

class TextRasterizer {
public:
    TextRasterizer(SDL_Renderer* renderer, RenderStats* stats);
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    static void SetFontPaths(const std::string& regular, const std::string& bold);
    // The font file in use, or empty when none was found.
    static std::string FontPath(bool bold);

    // The font at `size`, valid until the next call (null when no font can be opened: one log
    // line).
    TTF_Font* Font(int size, bool bold);

    // Lines of `text` broken at "\n" and, when style.wrap, at spaces so each fits maxWidth; a
    // word longer than the width breaks between characters. The work grows linearly with the
    // text; only the first kMaxLayoutChars characters are laid out (the last becomes "…").
    TextLayout Layout(std::string_view text, const TextStyle& style, float maxWidth);
    static constexpr std::size_t kMaxLayoutChars = 8192;
    // Bytes of text handed to the font for measuring so far (the cost of layouts).
    std::size_t MeasuredBytes() const { return measuredBytes_; }
    // A texture of the layout (the caller destroys it), or null for an empty text.
    SDL_Texture* Rasterize(const TextLayout& layout, const TextStyle& style, int* w, int* h);

private:
    int Measure(TTF_Font* font, const std::string& s);

    SDL_Renderer* renderer_;
    RenderStats* stats_;
    struct Face {
        TTF_Font* font = nullptr;
        int size = 0;
        bool tried = false;
    };
    Face faces_[2];  // regular, bold
    bool ownsTtf_ = false;
    bool warned_ = false;
    std::size_t measuredBytes_ = 0;
};

}  // namespace engine
