/*
 * Encodes one-colour pictures in memory, decodes them with DecodePicture and draws them through
 * Image widgets on a headless engine, then checks sizes and canvas pixels. The fixture builds a
 * new engine and graphics layer for each test. A drawing test places its nodes, steps the engine
 * and only then reads the canvas, because a change to a node shows in the pixels after the next
 * step. The fixed step ties frame counts to tween time, so a fade can be sampled at a known point.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/launch_options.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/core/tween.h"
#include "engine/gfx/gfx_layer.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/widgets.h"

namespace engine {
namespace {

// A w x h picture of one colour, encoded as PNG or JPEG in memory.
std::string Encode(int w, int h, Color c, bool jpeg) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    // The memory stream cannot grow, so the buffer holds the raw pixels plus 64 KiB for what the
    // format adds: 8 x 4 gives 128 + 65536 bytes.
    std::vector<char> buffer(std::size_t(w) * h * 4 + 65536);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    // The 0 after rw keeps the stream open, so its position can still be read as the encoded
    // length; a failed save returns an empty string.
    int rc = jpeg ? IMG_SaveJPG_RW(s, rw, 0, 95) : IMG_SavePNG_RW(s, rw, 0);
    std::string bytes =
        rc == 0 ? std::string(buffer.data(), std::size_t(SDL_RWtell(rw))) : std::string();
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return bytes;
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads the driver names when it starts video and audio, so they are set before
        // InstallGfx.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine_ = std::make_unique<Engine>();
        LaunchOptions o;
        o.headless = true;
        o.fixedStep = true;
        layer_ = InstallGfx(*engine_, o);
        ASSERT_NE(layer_, nullptr);
    }
    void TearDown() override {
        layer_.reset();
        engine_.reset();
    }
    Color Pixel(int x, int y) {
        SDL_Surface* s = layer_->GetRenderer()->ReadCanvas();
        // Rows lie pitch bytes apart, which can be more than width x 4.
        auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
        Color c{p[0], p[1], p[2], p[3]};
        SDL_FreeSurface(s);
        return c;
    }
    Node& PictureNode(const std::string& name, float x, float y,
                      const std::shared_ptr<Picture>& picture) {
        Node& n = engine_->Root().AddChild(name);
        // Anchor and pivot sit at the top left and y is negated, so x and y count right and down:
        // a node at (300, 0) covers x 300 to 500 and y 0 to 100, centred on (400, 50).
        n.anchorMin = n.anchorMax = {0, 1};
        n.pivot = {0, 1};
        n.sizeDelta = {200, 100};
        n.anchoredPosition = {x, -y};
        n.AddComponent<Image>()->SetPicture(picture);
        return n;
    }
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GfxLayer> layer_;
};

TEST_F(PictureTest, DecodesPngAndJpegOnly) {
    const std::string png = Encode(8, 4, Color::Rgb(0xff0000), false);
    const std::string jpeg = Encode(6, 5, Color::Rgb(0x00ff00), true);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    struct Case {
        const char* what;
        std::string bytes;
        int w, h;  // 0: does not decode
    };
    const std::vector<Case> cases = {
        {"png", png, 8, 4},
        {"jpeg", jpeg, 6, 5},
        {"empty", "", 0, 0},
        {"text", "<html>Not Found</html>", 0, 0},
        {"svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' "
         "height='4'/></svg>",
         0, 0},
        {"truncated png", png.substr(0, png.size() / 2), 0, 0},
        {"png signature only", png.substr(0, 8), 0, 0},
        {"too wide", Encode(kMaxPictureSide + 1, 1, Color::White(), false), 0, 0},
    };
    for (const auto& c : cases) {
        auto p = DecodePicture(c.bytes);
        if (c.w == 0) {
            EXPECT_EQ(p, nullptr) << c.what;
        } else {
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_EQ(p->Width(), c.w) << c.what;
            EXPECT_EQ(p->Height(), c.h) << c.what;
        }
    }
}

TEST_F(PictureTest, ImagesShowOnePictureTextureWithTheirColourAndAlpha) {
    auto picture = DecodePicture(Encode(4, 4, Color::Rgb(0xff0000), false));
    ASSERT_NE(picture, nullptr);
    PictureNode("A", 0, 0, picture);
    Node& b = PictureNode("B", 300, 0, picture);
    b.GetComponent<Image>()->color = Color::White().WithAlpha(0.5f);
    engine_->StepFrame();
    ASSERT_TRUE(picture->HasTexture());
    SDL_Texture* texture = picture->Texture(*layer_->GetRenderer());
    engine_->StepFrame();
    EXPECT_EQ(picture->Texture(*layer_->GetRenderer()), texture);  // made once, shared

    // The centres of A and B, and a point below both that gives the background B is blended with.
    const Color full = Pixel(100, 50), half = Pixel(400, 50), outside = Pixel(100, 300);
    EXPECT_EQ(full.r, 255);
    EXPECT_EQ(full.g, 0);
    EXPECT_NEAR(half.r, (255 + outside.r) / 2, 3);
    EXPECT_NEAR(half.g, outside.g / 2, 3);

    b.GetComponent<Image>()->SetPicture(nullptr);  // back to the sprite: none, a plain rect
    // Replaces the half-transparent white as well, so the rect reaches full blue.
    b.GetComponent<Image>()->color = Color::Rgb(0x0000ff);
    engine_->StepFrame();
    EXPECT_EQ(Pixel(400, 50).b, 255);
}

TEST_F(PictureTest, FadesInWithTheNodeAlpha) {
    auto picture = DecodePicture(Encode(4, 4, Color::Rgb(0xffffff), false));
    ASSERT_NE(picture, nullptr);
    Node& n = PictureNode("Avatar", 0, 0, picture);
    n.alpha = 0;
    engine_->StepFrame();
    const Color clear = Pixel(100, 300);
    EXPECT_EQ(Pixel(100, 50).g, clear.g);  // not drawn yet
    tween::Alpha(&n, 1, 0.5f).SetEase(Ease::Linear);
    engine_->RunFixedStep(15);  // a quarter of a second: half way
    // The tween lasts 30 frames, so one frame is worth at most 255 / 30 = 8.5 levels; 12 allows
    // for one frame of offset.
    EXPECT_NEAR(Pixel(100, 50).g, (255 + clear.g) / 2, 12);
    // 35 frames in all, five past the end: the alpha must stay at 1.
    engine_->RunFixedStep(20);
    EXPECT_EQ(Pixel(100, 50).g, 255);
}

}  // namespace
}  // namespace engine
