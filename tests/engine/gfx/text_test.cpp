/*
 * Checks how marked-up text becomes coloured runs, wrapped lines and finally pixels. The table
 * test calls the parser alone, while the fixture's tests lay text out through a renderer opened on
 * SDL's dummy video driver. Width and Lines both go through Layout with the shared style_, so
 * limits are measured with the font in use instead of being written as pixel constants. A test may
 * change style_ freely, since gtest builds a new fixture for every test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gfx/renderer.h"
#include "engine/gfx/text_render.h"

namespace engine {
namespace {

constexpr Color kWhite = Color::White();
constexpr Color kRed = Color::Rgb(0xff0000);

struct RichCase {
    std::string text;
    std::vector<TextRun> runs;
};

TEST(RichText, SplitsColourRuns) {
    // Closing a nested tag restores the enclosing colour, and an unclosed one runs to the end of
    // the text. Tags the parser doesn't accept stay as ordinary characters. In #00ff0080 the last
    // pair is alpha, 0x80 = 128.
    const std::vector<RichCase> cases = {
        {"plain", {{"plain", kWhite}}},
        {"a <color=red>b</color> c", {{"a ", kWhite}, {"b", kRed}, {" c", kWhite}}},
        {"<color=#00ff0080>x</color>", {{"x", Color{0, 255, 0, 128}}}},
        {"<color=#f00>x", {{"x", kRed}}},
        {"<color=yellow>a<color=red>b</color>c</color>",
         {{"a", Color::Rgb(0xffff00)}, {"b", kRed}, {"c", Color::Rgb(0xffff00)}}},
        {"<b>x</b>", {{"<b>x</b>", kWhite}}},  // other tags stay
        {"<color=nocolour>x</color>", {{"<color=nocolour>x</color>", kWhite}}},
        {"x</color>", {{"x</color>", kWhite}}},  // nothing to close
        {"1 < 2 <", {{"1 < 2 <", kWhite}}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(ParseRichText(c.text, kWhite), c.runs) << c.text;
    // With the last argument false, tags are not read and the whole string is one run in the base
    // colour.
    EXPECT_EQ(ParseRichText("a <color=red>b", kWhite, false),
              (std::vector<TextRun>{{"a <color=red>b", kWhite}}));
    EXPECT_EQ(StripRichText("Dapat <color=#ffcc00>1.000</color> koin"), "Dapat 1.000 koin");
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver when video starts, so this has to come before Open.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(renderer_.Open(true));
        ASSERT_FALSE(TextRasterizer::FontPath(false).empty()) << "DejaVu Sans not found";
        style_.fontSize = 24;
    }
    // A width of 0 sets no limit, so the text is measured unwrapped.
    int Width(const std::string& s) { return renderer_.Texts().Layout(s, style_, 0).width; }
    std::vector<std::string> Lines(const std::string& s, float width) {
        std::vector<std::string> out;
        for (auto& l : renderer_.Texts().Layout(s, style_, width).lines) out.push_back(l.Plain());
        return out;
    }
    Renderer renderer_;
    TextStyle style_;
};

TEST_F(TextLayoutTest, BreaksLinesAtNewlinesAndSpaces) {
    using L = std::vector<std::string>;
    const float twoWords = float(Width("satu dua")) + 1;
    const float fiveChars = float(Width("abcde")) + 1;
    struct Case {
        std::string text;
        float width;
        L lines;
    };
    // The space at a wrap belongs to neither line, while spaces inside a line are kept. A word
    // wider than the limit is cut between letters, and empty text still gives one empty line.
    const std::vector<Case> cases = {
        {"satu\ndua", 1000, L{"satu", "dua"}},
        {"satu\n\ndua", 1000, L{"satu", "", "dua"}},
        {"satu dua tiga", twoWords, L{"satu dua", "tiga"}},
        {"satu dua tiga empat", twoWords, L{"satu dua", "tiga", "empat"}},
        {"satu   dua", 1000, L{"satu   dua"}},
        {"abcdefghij", fiveChars, L{"abcde", "fghij"}},
        {"<color=red>satu</color> dua tiga", twoWords, L{"satu dua", "tiga"}},
        {"", 100, L{""}},
    };
    for (auto& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text;
}

TEST_F(TextLayoutTest, TagsTakeNoSpaceAndColourSurvivesWrapping) {
    EXPECT_EQ(Width("<color=red>satu</color> dua"), Width("satu dua"));
    // The break falls inside the red run, so that run has to be cut in two with both pieces
    // keeping the colour.
    auto layout = renderer_.Texts().Layout("satu <color=red>dua tiga</color>", style_,
                                           float(Width("satu dua")) + 1);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[1].runs, (std::vector<TextRun>{{"tiga", kRed}}));
    EXPECT_EQ(layout.lines[0].runs.back(), (TextRun{"dua", kRed}));
}

// The work of wrapping grows with the text, not with its square: twice the text (no spaces, or
// short words) costs about twice the measuring. A long notice once froze the game for seconds.
TEST_F(TextLayoutTest, WrappingIsLinear) {
    auto& texts = renderer_.Texts();
    for (const std::string unit : {"x", "kata "}) {
        auto cost = [&](std::size_t n) {
            std::string s;
            while (s.size() < n) s += unit;
            // The counter is cumulative, so the cost is a difference; counting bytes instead of
            // time makes the result independent of the machine.
            const std::size_t before = texts.MeasuredBytes();
            auto layout = texts.Layout(s, style_, 300);
            EXPECT_GT(layout.lines.size(), 10u);
            for (auto& l : layout.lines) EXPECT_LE(l.width, 300);
            return double(texts.MeasuredBytes() - before);
        };
        const double small = cost(2000), large = cost(4000);
        // Doubling the text doubles linear work but quadruples quadratic work, so 2.5 leaves some
        // slack and still catches the latter.
        EXPECT_LT(large, 2.5 * small) << unit;
    }
}

TEST_F(TextLayoutTest, ALabelLaysOutABoundedText) {
    const std::string huge(1000000, 'w');
    auto layout = renderer_.Texts().Layout(huge, style_, 400);
    std::size_t bytes = 0;
    for (auto& l : layout.lines) bytes += l.Plain().size();
    // One character gives way to the ellipsis, which takes three UTF-8 bytes, so the total is
    // kMaxLayoutChars + 2. The text has no spaces, so wrapping drops nothing from the sum.
    EXPECT_EQ(bytes, TextRasterizer::kMaxLayoutChars - 1 + std::string("…").size());
    EXPECT_EQ(layout.lines.back().Plain().substr(layout.lines.back().Plain().size() - 3), "…");
    const std::string shortText(100, 'w');
    std::size_t shortBytes = 0;
    for (auto& l : renderer_.Texts().Layout(shortText, style_, 400).lines)
        shortBytes += l.Plain().size();
    EXPECT_EQ(shortBytes, 100u);
}

TEST_F(TextLayoutTest, AMalformedByteShowsAsTheReplacementCharacter) {
    // The literal is split because a hex escape would take the following b as another digit. E2 82
    // lacks its third byte, and its two bytes give two replacement characters.
    EXPECT_EQ(Lines("a\xFF"
                    "b \xE2\x82 \xC3\xA9",
                    0),
              (std::vector<std::string>{"a\xEF\xBF\xBD"
                                        "b \xEF\xBF\xBD\xEF\xBF\xBD \xC3\xA9"}));
}

TEST_F(TextLayoutTest, WithoutWrapLinesRunOn) {
    style_.wrap = false;
    EXPECT_EQ(Lines("satu dua tiga", 10), (std::vector<std::string>{"satu dua tiga"}));
}

TEST_F(TextLayoutTest, RasterizedTextHasTheRunColours) {
    style_.fontSize = 40;
    auto layout = renderer_.Texts().Layout("<color=red>HH</color>", style_, 0);
    int w = 0, h = 0;
    SDL_Texture* t = renderer_.Texts().Rasterize(layout, style_, &w, &h);
    ASSERT_NE(t, nullptr);
    renderer_.BeginFrame(Color::Black());
    renderer_.Draw(t, nullptr, RectF{0, 0, float(w), float(h)}, kWhite);
    // The caller owns the texture, which is needed only until Draw.
    SDL_DestroyTexture(t);
    SDL_Surface* s = renderer_.ReadCanvas();
    ASSERT_NE(s, nullptr);
    int red = 0, other = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;  // R G B A
            // Smoothed glyph edges blend red into black, so they are dark red and count as
            // neither; green or blue above 80 means a wrong colour.
            if (p[0] > 200 && p[1] < 40 && p[2] < 40) ++red;
            if (p[1] > 80 || p[2] > 80) ++other;
        }
    SDL_FreeSurface(s);
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace engine
