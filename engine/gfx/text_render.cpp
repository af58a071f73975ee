/*
 * Turns UTF-8 text with colour tags into lines that fit a width, and those lines into one texture.
 * Layout has ParseRichText split the text into coloured runs, cuts them into characters, picks the
 * line breaks and joins the characters into runs again; Rasterize then draws that layout. Both
 * take their font from Font, which resizes one open font per weight, so they need the same size
 * and weight in the style. The font paths are shared by the whole process, and SetFontPaths has no
 * effect on a face that Font has already tried.
 */
#include "engine/gfx/text_render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "engine/base/log.h"
#include "engine/base/utf8.h"

namespace engine {
namespace {

std::string g_regular, g_bold;
bool g_searched = false;

std::string Search(const char* file) {
    namespace fs = std::filesystem;
    // With an error code, a missing or unreadable directory gives false or ends the walk instead
    // of throwing.
    std::error_code ec;
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                          "/usr/share/fonts/TTF", "/usr/local/share/fonts",
                          "/usr/share/fonts/truetype"};
    for (const char* d : dirs) {
        fs::path p = fs::path(d) / file;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    // Fallback: anywhere below the system font directory.
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        if (!fs::is_directory(root, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(
                 root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->path().filename() == file) return it->path().string();
        }
    }
    return {};
}

void FindFonts() {
    if (g_searched) return;
    // Set before the search, so a search that finds nothing is not repeated until SetFontPaths
    // clears the flag.
    g_searched = true;
    if (g_regular.empty()) {
        const char* env = std::getenv("NARVO_FONT");
        // A variable that is set but empty counts as unset. Its path is not checked here; a bad
        // one shows when Font tries to open it.
        g_regular = env && *env ? env : Search("DejaVuSans.ttf");
    }
    if (g_bold.empty()) {
        const char* env = std::getenv("NARVO_FONT_BOLD");
        g_bold = env && *env ? env : Search("DejaVuSans-Bold.ttf");
        // Without a bold file, bold text is drawn with the regular one.
        if (g_bold.empty()) g_bold = g_regular;
    }
}

// One decoded UTF-8 sequence and its colour. Line breaks are chosen by index into a vector of
// these, so a break cannot fall inside a sequence.
struct Char {
    std::string utf8;
    Color color;
};

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool rich) {
    std::vector<TextRun> runs;
    // The base colour at the bottom is never popped (a closing tag needs more than one entry), so
    // back() is valid throughout.
    std::vector<Color> stack{base};
    auto append = [&](std::string_view s) {
        if (s.empty()) return;
        // Joining equal neighbours keeps runs few: "a<color=X></color>b" gives the one run "ab".
        if (!runs.empty() && runs.back().color == stack.back())
            runs.back().text.append(s);
        else
            runs.push_back({std::string(s), stack.back()});
    };
    if (!rich) {
        append(text);
        return runs;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        append(text.substr(i, lt - i));
        std::size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) {
            append(text.substr(lt));
            break;
        }
        std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        bool handled = false;
        if (tag.rfind("color=", 0) == 0) {
            std::string_view value = tag.substr(6);
            // The size check keeps a lone quote from serving as both the opening and the closing
            // one.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (auto c = ParseColor(value)) {
                stack.push_back(*c);
                handled = true;
            }
        } else if (tag == "/color" && stack.size() > 1) {
            stack.pop_back();
            handled = true;
        }
        if (handled) {
            i = gt + 1;
        } else {
            // Just the "<" becomes text and the scan goes on right behind it, so in "<<color=X>"
            // the second "<" can still open a tag.
            append(text.substr(lt, 1));
            i = lt + 1;
        }
    }
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    // The base colour does not matter here, as the colours are dropped.
    for (auto& r : ParseRichText(text, Color::White())) out += r.text;
    return out;
}

std::string TextLine::Plain() const {
    std::string s;
    for (auto& r : runs) s += r.text;
    return s;
}

TextRasterizer::TextRasterizer(SDL_Renderer* renderer, RenderStats* stats)
    : renderer_(renderer), stats_(stats) {
    // SDL_ttf may already be running for someone else; ownsTtf_ makes the destructor shut down
    // only what was started here.
    if (!TTF_WasInit()) {
        if (TTF_Init() == 0)
            ownsTtf_ = true;
        else
            log::Error("Font engine init failed: {}", TTF_GetError());
    }
}

TextRasterizer::~TextRasterizer() {
    // Fonts have to be closed while SDL_ttf is still up, so this comes before TTF_Quit.
    for (Face& face : faces_)
        if (face.font) TTF_CloseFont(face.font);
    if (ownsTtf_) TTF_Quit();
}

void TextRasterizer::SetFontPaths(const std::string& regular, const std::string& bold) {
    g_regular = regular;
    g_bold = bold.empty() ? regular : bold;
    // Lets FindFonts run again, which fills in paths that were passed empty.
    g_searched = false;
}

std::string TextRasterizer::FontPath(bool bold) {
    FindFonts();
    return bold ? g_bold : g_regular;
}

TTF_Font* TextRasterizer::Font(int size, bool bold) {
    size = std::clamp(size, 1, 512);
    // One open font per weight, set to the size asked for: each open font holds its own copy of
    // the font's tables and caches (a fifth of a megabyte), and the game draws a dozen sizes.
    // Callers use the font at once, before asking for another size.
    Face& face = faces_[bold ? 1 : 0];
    if (!face.tried) {
        // A failed open is remembered too, so a missing font does not cost a file access at each
        // call.
        face.tried = true;
        std::string path = FontPath(bold);
        face.font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), size);
        if (!face.font && bold)
            face.font =
                FontPath(false).empty() ? nullptr : TTF_OpenFont(FontPath(false).c_str(), size);
        face.size = size;
        if (!face.font && !warned_) {
            warned_ = true;
            log::Error("Font not found: DejaVuSans.ttf (set NARVO_FONT)");
        }
    }
    if (face.font && face.size != size) {
        // On failure face.size keeps the old value, so the next call tries the resize again.
        if (TTF_SetFontSize(face.font, size) != 0) return nullptr;
        face.size = size;
    }
    return face.font;
}

int TextRasterizer::Measure(TTF_Font* font, const std::string& s) {
    if (s.empty() || !font) return 0;
    measuredBytes_ += s.size();
    int w = 0, h = 0;
    TTF_SizeUTF8(font, s.c_str(), &w, &h);
    return w;
}

TextLayout TextRasterizer::Layout(std::string_view text, const TextStyle& style, float maxWidth) {
    TextLayout layout;
    TTF_Font* font = Font(style.fontSize, style.bold);
    // Without a font the layout has no lines and no size, and Rasterize answers null for it.
    if (!font) return layout;
    layout.lineHeight = int(std::lround(TTF_FontLineSkip(font) * style.lineSpacing));

    // A label lays out at most kMaxLayoutChars characters; a longer text ends in "…".
    constexpr std::size_t kMaxBytes = 4 * kMaxLayoutChars + 4096;  // tags need room too
    bool cut = false;
    // Cutting before parsing bounds the work on huge input: 4 * 8192 + 4096 = 36864 bytes, four
    // being the longest UTF-8 sequence.
    const bool textCut = text.size() > kMaxBytes;
    if (textCut) text = text.substr(0, kMaxBytes);
    std::vector<Char> chars;
    for (auto& run : ParseRichText(text, style.color, style.richText)) {
        for (std::size_t i = 0; i < run.text.size() && !cut;) {
            const auto sequence = utf8::DecodeAt(run.text, i);
            // Tested when one more character turns up, so a text of exactly 8192 characters stays
            // whole and the 8193rd turns the last kept one into the ellipsis.
            if (chars.size() == kMaxLayoutChars) {
                chars.back() = {std::string(utf8::kEllipsis), run.color};
                cut = true;
                break;
            }
            // A malformed byte shows as U+FFFD, never as a piece of a character.
            chars.push_back({sequence.valid ? run.text.substr(i, sequence.length)
                                            : utf8::Encode(utf8::kReplacement),
                             run.color});
            i += sequence.length;
        }
        if (cut) break;
    }
    // Tags can use up the bytes before the character limit is reached; the shortened text still
    // has to end in the ellipsis.
    if (textCut && !cut && !chars.empty()) chars.back().utf8 = utf8::kEllipsis;
    // Advance of every character, each distinct one measured once; kerning makes a measured
    // line at most a little narrower than the sum. The sums rule out candidate lines that are
    // far too wide without measuring them, so no more than about one line's width of text is
    // ever measured at a time and wrapping stays linear in the length of the text.
    std::vector<int> prefix(chars.size() + 1, 0);
    {
        std::unordered_map<std::string, int> advance;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            auto [it, fresh] = advance.try_emplace(chars[i].utf8, 0);
            if (fresh) it->second = Measure(font, chars[i].utf8);
            // prefix[i] is the advance of the characters before i. Advances 10, 12, 10 give 0, 10,
            // 22, 32, so chars[1, 3) sum to 32 - 10 = 22.
            prefix[i + 1] = prefix[i] + it->second;
        }
    }
    // Width of chars[a, b) measured per same-colour group.
    auto width = [&](std::size_t a, std::size_t b) {
        int w = 0;
        std::string group;
        Color c{};
        for (std::size_t i = a; i < b; ++i) {
            // The groups are the same as the runs emit builds and Rasterize measures, so a line's
            // width matches where its drawing ends.
            if (!group.empty() && !(chars[i].color == c)) {
                w += Measure(font, group);
                group.clear();
            }
            c = chars[i].color;
            group += chars[i].utf8;
        }
        return w + Measure(font, group);
    };
    // An empty range still adds a line, which is how blank lines keep their height.
    auto emit = [&](std::size_t a, std::size_t b) {
        while (b > a && chars[b - 1].utf8 == " ") --b;  // no trailing spaces
        TextLine line;
        for (std::size_t i = a; i < b; ++i) {
            if (!line.runs.empty() && line.runs.back().color == chars[i].color)
                line.runs.back().text += chars[i].utf8;
            else
                line.runs.push_back({chars[i].utf8, chars[i].color});
        }
        line.width = width(a, b);
        layout.width = std::max(layout.width, line.width);
        layout.lines.push_back(std::move(line));
    };

    // The slack leaves borderline lines to the exact measurement: at width 200 and size 28 the
    // limit is 278, so a sum of 210 is measured and one of 300 is refused at once.
    const float roughLimit = maxWidth * 1.25f + float(style.fontSize);
    auto fits = [&](std::size_t a, std::size_t b) {
        return float(prefix[b] - prefix[a]) <= roughLimit && width(a, b) <= maxWidth;
    };

    // A width of zero or less means no wrapping; otherwise each character would land on a line of
    // its own.
    const bool wrap = style.wrap && maxWidth > 0;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (true) {
        // One paragraph: [lineStart, end).
        std::size_t end = i;
        while (end < chars.size() && chars[end].utf8 != "\n") ++end;
        if (!wrap) {
            emit(lineStart, end);
        } else {
            // [start, pos) is the part of the current line already accepted. With 10 units per
            // character and a width of 50, "aa bb cc" accepts "aa", then "aa bb" (50), refuses 80,
            // emits "aa bb" and starts again at "cc".
            std::size_t pos = lineStart;
            std::size_t start = lineStart;
            while (true) {
                // Next word [ws, we) after spaces [pos, ws).
                std::size_t ws = pos;
                while (ws < end && chars[ws].utf8 == " ") ++ws;
                std::size_t we = ws;
                while (we < end && chars[we].utf8 != " ") ++we;
                if (ws == end) {
                    emit(start, end);
                    break;
                }
                if (fits(start, we)) {
                    pos = we;
                    continue;
                }
                if (pos > start) {  // the word moves to the next line
                    emit(start, pos);
                    // Starting at the word drops the spaces at the break.
                    start = ws;
                    pos = ws;
                    if (fits(start, we)) {
                        pos = we;
                        continue;
                    }
                }
                // The word alone is too wide: break it between characters.
                std::size_t at = start + 1;
                while (at < we && fits(start, at + 1)) ++at;
                // At least one character goes out even if it is too wide, so the loop always
                // advances. The rest of the word starts the next line and may share it with
                // following words.
                emit(start, at);
                start = at;
                pos = at;
            }
        }
        // A text ending in "\n" goes round once more and gets an empty last line.
        if (end >= chars.size()) break;
        i = end + 1;
        lineStart = i;
    }
    int n = int(layout.lines.size());
    // The last line counts with the full font height: three lines at a distance of 30 with a font
    // height of 33 need 2 * 30 + 33 = 93.
    layout.height = n == 0 ? 0 : (n - 1) * layout.lineHeight + TTF_FontHeight(font);
    return layout;
}

SDL_Texture* TextRasterizer::Rasterize(const TextLayout& layout, const TextStyle& style, int* outW,
                                       int* outH) {
    // Fetched again because the shared font may have been set to another size since the layout was
    // made.
    TTF_Font* font = Font(style.fontSize, style.bold);
    if (!font || layout.width <= 0 || layout.height <= 0) return nullptr;
    // What lies beyond 4096 pixels is clipped by the blit, and the sizes handed back are the
    // clipped ones.
    int w = std::min(layout.width, 4096), h = std::min(layout.height, 4096);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) return nullptr;
    SDL_FillRect(canvas, nullptr, 0);
    // The enum lists three columns per row, so MiddleCenter (4) gives 1. The row plays no part in
    // the texture.
    int column = int(style.alignment) % 3;  // 0 left, 1 centre, 2 right
    int y = 0;
    for (auto& line : layout.lines) {
        int x = column == 0 ? 0 : column == 1 ? (w - line.width) / 2 : w - line.width;
        for (auto& run : line.runs) {
            if (run.text.empty()) continue;
            SDL_Color c{run.color.r, run.color.g, run.color.b, run.color.a};
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, run.text.c_str(), c);
            if (!s) continue;
            // Copies colour and alpha unchanged. Blending onto the transparent canvas would darken
            // the soft glyph edges, and they would be blended once more when the texture is drawn.
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_Rect dst{x, y, s->w, s->h};
            SDL_BlitSurface(s, nullptr, canvas, &dst);
            // Advances by the measured width, as the layout did, not by the width of the rendered
            // surface.
            x += Measure(font, run.text);
            SDL_FreeSurface(s);
        }
        y += layout.lineHeight;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, canvas);
    SDL_FreeSurface(canvas);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    if (stats_) ++stats_->textRasterizations;
    // The sizes are set even if the texture could not be created, so callers have to test the
    // returned pointer.
    if (outW) *outW = w;
    if (outH) *outH = h;
    return t;
}

}  // namespace engine
