#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gfx/image.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite_cache.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Set before any lookup, since the tests ask for sprites by bare name.
        SpriteCache::SetAssetsDir(NARVO_TEST_ASSETS_DIR);
        ASSERT_TRUE(renderer_.Open(true));
    }
    // Colour of a canvas pixel (R, G, B).
    std::array<int, 3> Pixel(int x, int y) {
        SDL_Surface* s = renderer_.ReadCanvas();
        auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
        std::array<int, 3> c{p[0], p[1], p[2]};
        SDL_FreeSurface(s);
        return c;
    }
    Renderer renderer_;
};

TEST_F(SpriteTest, RasterizesAtDrawSizeOnceAndCaches) {
    auto& cache = renderer_.Sprites();
    // The counter is compared with this starting value, so work done before the test does not
    // matter.
    const std::size_t before = renderer_.Stats().spriteRasterizations;
    SDL_Texture* a = cache.Get("white", 120, 30);
    ASSERT_NE(a, nullptr);
    int w = 0, h = 0;
    SDL_QueryTexture(a, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 120);  // stretched to the draw size, not kept to the file's aspect
    EXPECT_EQ(h, 30);
    EXPECT_EQ(cache.Get("white", 120, 30), a);
    EXPECT_NE(cache.Get("white", 60, 30), a);
    // Two sizes make two rasterizations, 120 x 30 and 60 x 30; the repeated request adds none.
    EXPECT_EQ(renderer_.Stats().spriteRasterizations, before + 2);
}

// A texture not drawn for a while goes: after two seconds when a whole frame since did not draw
// it (it is off screen), after ten seconds in any case (frames drawn in parts say nothing of
// what is off screen); one drawn every frame stays. Gone is seen as being rasterized again.
TEST_F(SpriteTest, TexturesNotDrawnForAWhileGo) {
    struct Case {
        const char* name;
        bool wholeFrames;  // every frame after the first is drawn whole, or in parts
        bool drawnEachFrame;
        int frames;
        bool gone;
    };
    const Case cases[] = {
        {"off screen after whole frames", true, false, 240, true},
        {"not drawn for three seconds of parts", false, false, 240, false},
        {"not drawn for eleven seconds of parts", false, false, 660, true},
        {"drawn every frame in parts", false, true, 660, false},
        {"drawn every whole frame", true, true, 660, false},
    };
    auto& cache = renderer_.Sprites();
    int size = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++size;  // a size of its own for each case
        ASSERT_NE(cache.Get("white", size, size), nullptr);
        cache.EndFrame(true);
        for (int i = 0; i < c.frames; ++i) {
            if (c.drawnEachFrame) cache.Get("white", size, size);
            cache.EndFrame(c.wholeFrames);
        }
        const std::size_t before = renderer_.Stats().spriteRasterizations;
        cache.Get("white", size, size);
        EXPECT_EQ(renderer_.Stats().spriteRasterizations, before + (c.gone ? 1 : 0));
    }
}

// A large sprite rasterized once is kept in the disk cache, private to the user, and read back by
// the next start with the same pixels; a cache file cut short, grown, of another size or of
// another format is drawn again (and written anew); small sprites are not kept.
TEST(SpriteDiskCache, ALargeSpriteIsReadBackByTheNextStartAndABadFileIsDrawnAgain) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SpriteCache::SetAssetsDir(NARVO_TEST_ASSETS_DIR);
    narvo::test::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string cacheDir = dir.Path() + "/sprites";
    SpriteCache::SetDiskCacheDir(cacheDir);
    // The pixels of "panel" at 400 x 300 from a fresh renderer (a new start), and the counts.
    struct Start {
        std::vector<std::uint32_t> pixels;
        std::size_t rasterized = 0, read = 0;
    };
    auto start = [] {
        Start s;
        Renderer r;
        EXPECT_TRUE(r.Open(true));
        SDL_Texture* t = r.Sprites().Get("panel", 400, 300);
        EXPECT_NE(t, nullptr);
        s.rasterized = r.Stats().spriteRasterizations;
        s.read = r.Stats().spriteDiskLoads;
        // The pixels for drawing by hand are made again: from the file too.
        const SDL_Surface* px = r.Sprites().Pixels(t);
        EXPECT_NE(px, nullptr);
        if (px)
            for (int y = 0; y < px->h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const Uint8*>(px->pixels) + std::ptrdiff_t(y) * px->pitch);
                s.pixels.insert(s.pixels.end(), row, row + px->w);
            }
        EXPECT_EQ(r.Stats().spriteRasterizations, s.rasterized);
        r.Sprites().Get("white", 40, 40);  // too small to keep
        return s;
    };
    auto files = [&] {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(cacheDir, ec))
            out.push_back(e.path());
        return out;
    };
    const Start first = start();
    EXPECT_EQ(first.rasterized, 1u);
    EXPECT_EQ(first.read, 0u);
    ASSERT_EQ(files().size(), 1u);
    const std::filesystem::path file = files()[0];
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::file_size(file), 16u + 400u * 300u * 4u);

    const Start second = start();
    EXPECT_EQ(second.read, 1u);
    EXPECT_EQ(second.rasterized, 0u);  // the panel was not drawn from its SVG
    EXPECT_EQ(second.pixels, first.pixels);

    std::ifstream in(file, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    struct Bad {
        const char* what;
        std::string bytes;
    };
    std::string otherSize = good;
    otherSize[8] = char(0x91);  // 401 wide
    std::string otherMagic = good;
    otherMagic[0] = 'X';
    const Bad bads[] = {{"cut short", good.substr(0, good.size() - 7)},
                        {"grown", good + "tail"},
                        {"another size", otherSize},
                        {"another format", otherMagic},
                        {"empty", ""}};
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.what);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << b.bytes;
        }
        const Start again = start();
        EXPECT_EQ(again.read, 0u);
        EXPECT_EQ(again.rasterized, first.rasterized);
        EXPECT_EQ(again.pixels, first.pixels);
        EXPECT_EQ(std::filesystem::file_size(file), good.size()) << "written anew";
    }
    SpriteCache::SetDiskCacheDir("");
}

// panel.svg: 96 x 96, a 4-unit gold rim with rounded corners, 32-unit slice borders.
TEST_F(SpriteTest, SlicedSpriteKeepsItsBordersAtAnySizeAndIsMadeOnce) {
    auto& cache = renderer_.Sprites();
    const std::size_t before = renderer_.Stats().spriteRasterizations;
    SDL_Texture* t = cache.GetSliced("panel", 400, 200);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cache.GetSliced("panel", 400, 200), t);
    EXPECT_EQ(renderer_.Stats().spriteRasterizations, before + 1);
    renderer_.BeginFrame(Color::Black());
    // Drawn at its own size, so canvas coordinates below are also texture coordinates.
    renderer_.Draw(t, nullptr, RectF{0, 0, 400, 200}, Color::White());
    auto gold = [](std::array<int, 3> c) { return c[0] > 200 && c[1] > 150 && c[2] < 120; };
    struct Case {
        int x, y;
        bool rim;
    };
    // Points 3 and 396 lie in the 4-unit rims at either end. At x = 12 a panel stretched as a
    // whole would still be gold, as its rim would be 4 * 400 / 96, about 16.7 wide. Point (1, 1)
    // falls outside the rounded corner.
    const Case cases[] = {{3, 100, true},   {396, 100, true}, {200, 3, true},    {200, 196, true},
                          {12, 100, false}, {200, 12, false}, {200, 100, false}, {1, 1, false}};
    for (auto& c : cases) EXPECT_EQ(gold(Pixel(c.x, c.y)), c.rim) << c.x << "," << c.y;
}

// A pressed button eases through a new size every frame: its pieces for every size are cut
// from what was rasterized for the first, and what the image says it covers opaque follows its size
// and its pieces (none before they are made).
TEST_F(SpriteTest, ASlicedImageAnimatedThroughSizesIsRasterizedOnceAndKnowsWhatItCovers) {
    auto& cache = renderer_.Sprites();
    Image image;
    image.sprite = "game/spin_button";
    image.type = Image::Type::Sliced;
    std::size_t first = 0;  // rasterizations once the first size is drawn
    const int sizes[][2] = {{340, 136}, {333, 133}, {327, 131}, {320, 128}, {336, 134}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const RectF rect{100.4f, 200.6f, float(w), float(h)};
        renderer_.BeginFrame(Color::Black());
        EXPECT_TRUE(image.OpaqueArea(rect, 1).Empty()) << "nothing is known before it is made";
        image.Draw(renderer_, rect, 0, Vec2f{}, 1);
        const SDL_Rect o = cache.SlicedOpaqueRect(image.sprite, w, h, Color::White());
        ASSERT_GT(o.w * o.h, 0);
        const RectF want{100.f + float(o.x), 201.f + float(o.y), float(o.w), float(o.h)};
        for (int again = 0; again < 2; ++again) {
            const RectF got = image.OpaqueArea(rect, 1);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.w, want.w);
            EXPECT_EQ(got.h, want.h);
        }
        EXPECT_TRUE(image.OpaqueArea(rect, 0.5f).Empty()) << "faded, it covers nothing";
        renderer_.EndFrame();
        if (first == 0) first = renderer_.Stats().spriteRasterizations;
    }
    EXPECT_EQ(renderer_.Stats().spriteRasterizations, first);
}

// A nine-sliced image is drawn from its pieces: the very picture of the one texture of its drawn
// size, tinted or not, faded or not, with pieces that hold a fraction of its area; and a part of
// it drawn again under a clip (a partial frame) gives exactly the pixels of the whole.
TEST_F(SpriteTest, ASlicedImageDrawnFromItsPiecesPaintsWhatItsWholeTexturePaints) {
    struct Case {
        const char* sprite;
        float x, y;
        int w, h;
        Color tint;
        float alpha;
    };
    const Case cases[] = {
        {"panel", 10, 20, 400, 200, Color::White(), 1},
        {"shell/panel", 40, 100, 640, 1100, Color::White(), 1},
        {"game/popup", 30.4f, 60.6f, 500, 700, Color::White(), 0.6f},
        {"rounded", 5, 5, 300, 90, Color::Rgb(0x24153f, 200), 1},
        {"game/spin_button", 190, 900, 340, 136, Color::White(), 1},
        {"shell/button_primary", 100, 300, 251, 77, Color::Rgb(0xc0c0c0), 1},
        {"bar_bg", 60, 400, 421, 33, Color::White(), 1},
        {"field", 600, 500, 70, 300, Color::White(), 1},
        {"panel", 200, 200, 40, 30, Color::White(), 1},  // smaller than its two borders
    };
    auto canvas = [&] {
        SDL_Surface* s = renderer_.ReadCanvas();
        std::vector<Uint8> px(static_cast<Uint8*>(s->pixels),
                              static_cast<Uint8*>(s->pixels) + s->pitch * s->h);
        SDL_FreeSurface(s);
        return px;
    };
    const Color back = Color::Rgb(0x3a6020);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sprite) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const RectF rect{c.x, c.y, float(c.w), float(c.h)};
        const RectF at{std::round(c.x), std::round(c.y), float(c.w), float(c.h)};
        SDL_Texture* whole = renderer_.Sprites().GetSliced(c.sprite, c.w, c.h, c.tint);
        ASSERT_NE(whole, nullptr);
        renderer_.BeginFrame(back);
        renderer_.Draw(whole, nullptr, at, Color::White().WithAlpha(c.alpha));
        renderer_.EndFrame();
        const std::vector<Uint8> want = canvas();

        Image image;
        image.sprite = c.sprite;
        image.type = Image::Type::Sliced;
        image.color = c.tint;
        const SpriteCache::Usage before = renderer_.Sprites().CurrentUsage();
        renderer_.BeginFrame(back);
        image.Draw(renderer_, rect, 0, Vec2f{}, c.alpha);
        renderer_.EndFrame();
        const std::vector<Uint8> got = canvas();
        ASSERT_EQ(got.size(), want.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
        EXPECT_EQ(differ, 0u);
        const SpriteCache::Usage after = renderer_.Sprites().CurrentUsage();
        EXPECT_GT(after.pieces, before.pieces);
        if (c.w * c.h >= 100000) {
            EXPECT_LT(after.pieceBytes - before.pieceBytes, std::size_t(c.w) * c.h * 4 / 4);
        }

        // What the pieces say they paint opaque is so in the whole: the same pixels over any
        // background (the drawing pass skips what it covers of the images drawn before it).
        const SDL_Rect o = renderer_.Sprites().SlicedOpaqueRect(c.sprite, c.w, c.h, c.tint);
        if (c.tint.a == 255 && c.w * c.h >= 80000) {
            EXPECT_GT(o.w * o.h, c.w * c.h / 2) << o.x << "," << o.y << " " << o.w << "x" << o.h;
        }
        renderer_.BeginFrame(Color::Rgb(0xffffff));
        renderer_.Draw(whole, nullptr, at, Color::White());
        renderer_.EndFrame();
        const std::vector<Uint8> overWhite = canvas();
        renderer_.BeginFrame(Color::Black());
        renderer_.Draw(whole, nullptr, at, Color::White());
        renderer_.EndFrame();
        const std::vector<Uint8> overBlack = canvas();
        for (int y = o.y; y < o.y + o.h; ++y)
            for (int x = o.x; x < o.x + o.w; ++x) {
                const std::size_t i =
                    (std::size_t(at.y + y) * kCanvasWidth + std::size_t(at.x + x)) * 4;
                ASSERT_EQ(std::memcmp(&overWhite[i], &overBlack[i], 4), 0) << x << "," << y;
            }
        renderer_.BeginFrame(back);
        image.Draw(renderer_, rect, 0, Vec2f{}, c.alpha);
        renderer_.EndFrame();

        // Parts of it (whole pixels) drawn again, as partial frames draw them: exactly the
        // whole's pixels.
        const float midX = std::floor(at.x + at.w / 2), midY = std::floor(at.y + at.h / 2);
        const RectF parts[] = {
            {midX, at.y, 1, at.h},             // a middle column
            {at.x + 3, midY - 2, 5, 5},        // in the left border
            {at.x, at.y + at.h - 7, at.w, 4},  // along the bottom
            {at.x + 17, at.y + 11, std::floor(at.w / 3), std::floor(at.h / 3)},  // a corner
        };
        for (const RectF& part : parts) {
            renderer_.BeginPartialFrame(back, part);
            image.Draw(renderer_, rect, 0, Vec2f{}, c.alpha);
            renderer_.EndFrame();
            EXPECT_EQ(canvas(), got)
                << "part " << part.x << "," << part.y << " " << part.w << "x" << part.h;
        }
    }
}

TEST_F(SpriteTest, MissingSpriteIsNullAndThePlaceholderIsVisible) {
    auto& cache = renderer_.Sprites();
    EXPECT_EQ(cache.Get("no_such_sprite", 10, 10), nullptr);
    EXPECT_EQ(cache.Info("no_such_sprite"), nullptr);
    // A name that climbs out of the assets directory gets the same null as a missing sprite.
    EXPECT_EQ(cache.Get("../secret", 10, 10), nullptr);
    renderer_.BeginFrame(Color::Black());
    renderer_.Draw(cache.Placeholder(), nullptr, RectF{0, 0, 64, 64}, Color::White());
    EXPECT_EQ(Pixel(1, 1), (std::array<int, 3>{255, 0, 255}));
}

TEST_F(SpriteTest, ClipRectsNestAndLimitDrawing) {
    renderer_.BeginFrame(Color::Black());
    renderer_.PushClip(RectF{100, 100, 200, 200});
    renderer_.PushClip(RectF{250, 250, 200, 200});  // intersects to 250..300
    renderer_.FillRect(RectF{0, 0, 720, 1280}, Color::Rgb(0xff0000));
    renderer_.PopClip();
    renderer_.PopClip();
    struct Case {
        int x, y;
        bool red;
    };
    // (240, 260) lies in the outer clip alone and (310, 260) in the inner one alone, so both must
    // stay black.
    const Case cases[] = {{260, 260, true},  {299, 299, true},  {240, 260, false},
                          {310, 260, false}, {150, 150, false}, {500, 500, false}};
    for (auto& c : cases) EXPECT_EQ(Pixel(c.x, c.y)[0] == 255, c.red) << c.x << "," << c.y;
    // An empty intersection clips everything.
    renderer_.BeginFrame(Color::Black());
    // These cover 0..10 and 50..60 and share nothing. The fill must reach neither, so a point
    // inside each is checked afterwards.
    renderer_.PushClip(RectF{0, 0, 10, 10});
    renderer_.PushClip(RectF{50, 50, 10, 10});
    renderer_.FillRect(RectF{0, 0, 720, 1280}, Color::Rgb(0xff0000));
    renderer_.PopClip();
    renderer_.PopClip();
    EXPECT_EQ(Pixel(5, 5)[0], 0);
    EXPECT_EQ(Pixel(55, 55)[0], 0);
}

// A rotated sprite drawn by the renderer (only the pixels its clip lets through) against SDL's own
// rotated copy of the same texture: the same picture within rounding, and nothing outside the clip.
TEST_F(SpriteTest, RotatedSpriteMatchesSdlRotationAndStaysInsideTheClip) {
    SDL_Texture* t = renderer_.Sprites().Get("game/wheel", 270, 270);
    ASSERT_NE(t, nullptr);
    const RectF dst{200.5f, 300.25f, 270, 270};
    const Vec2f pivot{135, 135};
    auto grab = [&] {
        SDL_Surface* s = renderer_.ReadCanvas();
        std::vector<Uint8> px(static_cast<Uint8*>(s->pixels),
                              static_cast<Uint8*>(s->pixels) + s->pitch * s->h);
        SDL_FreeSurface(s);
        return px;
    };
    const std::size_t pitch = std::size_t(kCanvasWidth) * 4;
    for (float degrees : {0.3f, 17.f, 45.f, 100.5f, -33.f}) {
        renderer_.BeginFrame(Color::Rgb(0x203040));
        SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
        SDL_FPoint c{pivot.x, pivot.y};
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        SDL_RenderCopyExF(renderer_.Sdl(), t, nullptr, &d, degrees, &c, SDL_FLIP_NONE);
        renderer_.EndFrame();
        const std::vector<Uint8> want = grab();

        renderer_.BeginFrame(Color::Rgb(0x203040));
        renderer_.Draw(t, nullptr, dst, Color::White(), degrees, pivot);
        renderer_.EndFrame();
        const std::vector<Uint8> got = grab();
        ASSERT_EQ(got.size(), want.size());
        double sum = 0;
        std::size_t far = 0, painted = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const int diff = std::abs(int(got[i]) - int(want[i]));
            sum += diff;
            if (diff > 64) ++far;
            if (want[i] != (i % 4 == 3 ? 255 : Uint8((0x203040 >> (8 * (2 - int(i % 4)))) & 0xff)))
                ++painted;
        }
        EXPECT_GT(painted, 10000u) << degrees;  // the wheel is there at all
        EXPECT_LT(sum / double(painted), 4.0) << degrees;
        EXPECT_LT(double(far) / double(painted), 0.01) << degrees;

        // Clipped to a band: the band matches the unclipped draw, the rest stays clear.
        renderer_.BeginFrame(Color::Rgb(0x203040));
        renderer_.PushClip(RectF{0, 350, float(kCanvasWidth), 60});
        renderer_.Draw(t, nullptr, dst, Color::White(), degrees, pivot);
        renderer_.PopClip();
        renderer_.EndFrame();
        const std::vector<Uint8> band = grab();
        for (std::size_t y = 0; y < std::size_t(kCanvasHeight); ++y)
            for (std::size_t x = 0; x < pitch; ++x) {
                const std::size_t i = y * pitch + x;
                const Uint8 expected = (y >= 350 && y < 410) ? got[i] : want[0 * pitch + 0 + i % 4];
                ASSERT_EQ(band[i], expected) << degrees << " at " << x / 4 << "," << y;
            }
    }
}

// A sprite of one colour all over (a dimmed layer) is filled: the same pixels as its texture,
// within the rounding of SDL's two blends, and no texture the size of the canvas.
TEST_F(SpriteTest, OneColourSpritesAreFilledWithoutATexture) {
    struct Case {
        const char* sprite;
        bool uniform;
    };
    for (const Case& c : {Case{"game/dim", true}, Case{"white", true}, Case{"circle", false},
                          Case{"panel", false}, Case{"no/such/sprite", false}}) {
        Color colour;
        EXPECT_EQ(renderer_.Sprites().Uniform(c.sprite, &colour), c.uniform) << c.sprite;
    }
    Color dim;
    ASSERT_TRUE(renderer_.Sprites().Uniform("game/dim", &dim));
    // #02080f as the rasterizer gives it back from premultiplied pixels.
    EXPECT_NEAR(dim.r, 0x02, 2);
    EXPECT_NEAR(dim.g, 0x08, 2);
    EXPECT_NEAR(dim.b, 0x0f, 2);
    EXPECT_NEAR(dim.a, 0.72 * 255, 1);

    const auto drawn = [&](bool filled) {
        renderer_.BeginFrame(Color::Black());
        renderer_.FillRect(RectF{0, 0, 720, 1280}, Color::Rgb(0xc04020));
        const std::size_t textures = renderer_.Sprites().TextureCount();
        if (filled) {
            Image image;
            image.sprite = "game/dim";
            image.color = Color::Rgb(0xffffff, 200);
            image.Draw(renderer_, RectF{0, 0, 720, 1280}, 0, Vec2f{}, 0.5f);
            EXPECT_EQ(renderer_.Sprites().TextureCount(), textures);
        } else {
            SDL_Texture* t =
                renderer_.Sprites().Get("game/dim", 720, 1280, Color::Rgb(0xffffff, 200));
            renderer_.Draw(t, nullptr, RectF{0, 0, 720, 1280}, Color::White().WithAlpha(0.5f), 0,
                           Vec2f{});
        }
        return Pixel(300, 600);
    };
    const auto filled = drawn(true), textured = drawn(false);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(filled[std::size_t(k)], textured[std::size_t(k)], 1) << k;
    EXPECT_LT(filled[0], 0xc0);  // dimmed
}

// In a window (SDL's offscreen video driver), drawn in software into the window's own pixels or
// by a renderer that samples textures (OpenGL, Mesa's software rasterizer), a partial frame
// scales only its part into the window: the window then shows exactly what a full frame shows.
class WindowTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowTest, APartialFrameShowsInTheWindowWhatAFullFrameShows) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SpriteCache::SetAssetsDir(NARVO_TEST_ASSETS_DIR);
    Renderer r;
    if (!r.Open(false, "Narvo test", GetParam()) || r.DriverName() != GetParam())
        GTEST_SKIP() << "no " << GetParam() << " renderer on the offscreen video driver";
    const auto scene = [&](float x) {
        r.FillRect(RectF{0, 0, 720, 1280}, Color::Rgb(0x203040));
        r.Draw(r.Sprites().Get("panel", 300, 200), nullptr, RectF{100, 100, 300, 200},
               Color::White());
        r.FillRect(RectF{x, 500.5f, 77, 33}, Color::Rgb(0xffcc00, 180));
    };
    int windowW = 0;
    const auto window = [&] {
        SDL_Surface* s = r.ReadWindow();
        std::vector<Uint32> px;
        if (!s) return px;
        windowW = s->w;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                              y * s->pitch);
            px.insert(px.end(), row, row + s->w);
        }
        SDL_FreeSurface(s);
        return px;
    };
    r.BeginFrame(Color::Black());
    scene(40);
    r.EndFrame();
    const std::vector<Uint32> before = window();
    ASSERT_FALSE(before.empty());
    // The rect moves: the old and the new place are drawn again (one part each, just the
    // pixels that change: the window's pixels along their edges sample pixels beside them).
    for (const RectF& area : {RectF{40, 500, 77, 34}, RectF{331, 500, 78, 34}}) {
        r.BeginPartialFrame(Color::Black(), area);
        scene(331.3f);
    }
    r.EndFrame();
    const std::vector<Uint32> partial = window();
    r.BeginFrame(Color::Black());
    scene(331.3f);
    r.EndFrame();
    const std::vector<Uint32> full = window();
    ASSERT_EQ(partial.size(), full.size());
    std::size_t differ = 0, changed = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        differ += partial[i] != full[i];
        changed += before[i] != full[i];
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(changed, 1000u);  // the move shows
    // The canvas fills the window's height, scaled: the middle of the panel shows there.
    SDL_Surface* canvas = r.ReadCanvas();
    ASSERT_NE(canvas, nullptr);
    const SDL_Rect vp = r.Viewport();
    const auto canvasAt = [&](int x, int y) {
        const auto* p = static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};  // ABGR8888 in memory: r, g, b
    };
    const int wx = vp.x + 250 * vp.w / 720, wy = vp.y + 200 * vp.h / 1280;
    const Uint32 shown = full[std::size_t(wy) * std::size_t(windowW) + std::size_t(wx)];
    const std::array<int, 3> expected = canvasAt(250, 200);
    EXPECT_NEAR(int((shown >> 16) & 0xff), expected[0], 2);
    EXPECT_NEAR(int((shown >> 8) & 0xff), expected[1], 2);
    EXPECT_NEAR(int(shown & 0xff), expected[2], 2);
    SDL_FreeSurface(canvas);
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowTest, ::testing::Values("software", "opengl"));

TEST(SvgInfo, ReadsSizeAndSliceAndStretches) {
    // The four slice numbers start with the left border and end with the bottom one.
    SpriteInfo a = ParseSvgInfo(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="72" viewBox="0 0 96 72" data-slice="30 20 10 5">)");
    EXPECT_EQ(a.width, 96);
    EXPECT_EQ(a.height, 72);
    EXPECT_EQ(a.sliceLeft, 30);
    EXPECT_EQ(a.sliceBottom, 5);
    // Without width and height the size comes from the viewBox, and a single slice number serves
    // for the other sides too, here the top.
    SpriteInfo b = ParseSvgInfo(R"(<svg viewBox="0 0 40 20" data-slice="8"></svg>)");
    EXPECT_EQ(b.width, 40);
    // The old size becomes the viewBox, so the shapes keep their coordinates while the new size
    // scales them unevenly: 100 / 40 = 2.5 across and 10 / 20 = 0.5 down.
    EXPECT_EQ(b.sliceTop, 8);
    std::string s =
        StretchSvg(R"(<svg width="40" height="20"><rect/></svg>)", SpriteInfo{40, 20}, 100, 10);
    SpriteInfo c = ParseSvgInfo(s);
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 10);
    EXPECT_NE(s.find("preserveAspectRatio=\"none\""), std::string::npos);
    EXPECT_NE(s.find("viewBox=\"0 0 40"), std::string::npos);
}

// Negative sizes and slices read as none: no sprite piece is drawn with a negative size.
TEST(SvgInfo, NegativeValuesReadAsNone) {
    SpriteInfo a = ParseSvgInfo(R"(<svg width="-5" height="20" data-slice="4 -3 2 1">)");
    EXPECT_EQ(a.width, 0);
    EXPECT_EQ(a.height, 20);
    EXPECT_EQ(a.sliceLeft, 4);
    EXPECT_EQ(a.sliceTop, 0);
    SpriteInfo b = ParseSvgInfo(R"(<svg viewBox="0 0 -40 20">)");
    EXPECT_EQ(b.width, 0);
}

}  // namespace
}  // namespace engine
