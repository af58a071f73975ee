// A still screen costs nothing: frames whose drawn state did not change are neither drawn nor
// shown, every kind of drawn change draws exactly one frame, an expose shows the canvas again,
// automation screenshots are fresh, and an idle loop on the real clock sleeps until its next
// due time (and never on the fixed step).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/launch_options.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/gfx/automation.h"
#include "engine/gfx/gfx_layer.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite_cache.h"
#include "engine/gfx/ui_pass.h"
#include "engine/gfx/widgets.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

Node& Place(Node& n, float x, float y, float w, float h) {
    n.anchorMin = {0, 1};
    n.anchorMax = {0, 1};
    n.pivot = {0.5f, 0.5f};
    n.sizeDelta = {w, h};
    n.anchoredPosition = {x + w / 2, -(y + h / 2)};
    return n;
}

// The scene every case changes one thing of: a box with an image, a text, a list laid out by a
// vertical layout, and a scroll view with content taller than its viewport.
struct Scene {
    Node* box = nullptr;
    Image* image = nullptr;
    Node* label = nullptr;
    Text* text = nullptr;
    Node* list = nullptr;
    VerticalLayout* layout = nullptr;
    ScrollRect* scroll = nullptr;
    Node* hidden = nullptr;  // inactive
};

Scene Build(Node& root) {
    Scene s;
    s.box = &Place(root.AddChild("Box"), 40, 40, 200, 120);
    s.image = s.box->AddComponent<Image>();
    s.image->color = Color::Rgb(0x3366cc);
    s.label = &Place(root.AddChild("Label"), 40, 200, 400, 60);
    s.text = s.label->AddComponent<Text>();
    s.text->text = "Saldo 100";
    s.list = &Place(root.AddChild("List"), 300, 40, 300, 10);
    s.layout = s.list->AddComponent<VerticalLayout>();
    s.layout->spacing = 4;
    for (int i = 0; i < 3; ++i) {
        Node& row = s.list->AddChild("Row" + std::to_string(i));
        row.sizeDelta = {300, 30};
        row.AddComponent<Image>()->color = Color::Rgb(0x884422);
    }
    Node& view = Place(root.AddChild("Scroll"), 40, 400, 300, 200);
    view.AddComponent<RectMask>();
    Node& content = view.AddChild("Content");
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    content.sizeDelta = {0, 800};
    content.AddComponent<Image>()->sprite = "panel";
    s.scroll = view.AddComponent<ScrollRect>();
    s.scroll->viewport = &view;
    s.scroll->content = &content;
    s.hidden = &Place(root.AddChild("Hidden"), 0, 700, 50, 50);
    s.hidden->AddComponent<Image>();
    s.hidden->SetActive(false);
    return s;
}

class IdleFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SpriteCache::SetAssetsDir(NARVO_TEST_ASSETS_DIR);
    }
    void Open(bool fixedStep) {
        engine_ = std::make_unique<Engine>();
        LaunchOptions o;
        o.headless = true;
        o.fixedStep = fixedStep;
        engine_->SetFixedStep(fixedStep);
        layer_ = InstallGfx(*engine_, o);
        ASSERT_NE(layer_, nullptr);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        layer_.reset();
        engine_.reset();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->StepFrame();
    }
    RenderStats& Stats() { return layer_->GetRenderer()->Stats(); }

    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GfxLayer> layer_;
};

TEST_F(IdleFramesTest, AFrameWithoutChangeDrawsAndShowsNothing) {
    Open(true);
    Build(engine_->Root());
    Step(3);  // the first frame draws; layouts settle
    const std::size_t drawn = Stats().framesDrawn, presents = Stats().presents;
    EXPECT_GE(drawn, 1u);
    Step(120);
    EXPECT_EQ(Stats().framesDrawn, drawn);
    EXPECT_EQ(Stats().presents, presents);
}

TEST_F(IdleFramesTest, EveryKindOfDrawnChangeDrawsExactlyOneFrame) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
    };
    const Case cases[] = {
        {"position", [](Scene& s) { s.box->anchoredPosition.x += 3; }},
        {"size", [](Scene& s) { s.box->sizeDelta.y += 10; }},
        {"scale",
         [](Scene& s) {
             s.box->localScale = {1.5f, 1.5f, 1};
         }},
        {"rotation", [](Scene& s) { s.box->localRotationZ = 10; }},
        {"pivot",
         [](Scene& s) {
             s.box->pivot = {0, 0};
         }},
        {"anchors",
         [](Scene& s) {
             s.box->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
         }},
        {"deactivated", [](Scene& s) { s.box->SetActive(false); }},
        {"activated", [](Scene& s) { s.hidden->SetActive(true); }},
        {"alpha", [](Scene& s) { s.box->alpha = 0.5f; }},
        {"sibling order", [](Scene& s) { s.box->SetAsLastSibling(); }},
        {"component disabled", [](Scene& s) { s.image->SetEnabled(false); }},
        {"destroyed", [](Scene& s) { s.box->Destroy(); }},
        {"new child",
         [](Scene& s) { Place(s.box->AddChild("New"), 0, 0, 5, 5).AddComponent<Image>(); }},
        {"image colour", [](Scene& s) { s.image->color = Color::Rgb(0xcc3366); }},
        {"image sprite", [](Scene& s) { s.image->sprite = "panel"; }},
        {"image fill",
         [](Scene& s) {
             s.image->type = Image::Type::Filled;
             s.image->fillAmount = 0.5f;
         }},
        {"image state tint", [](Scene& s) { s.image->stateTint = Color::Rgb(0x808080); }},
        {"picture",
         [](Scene& s) {
             SDL_Surface* px =
                 SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888);
             s.image->SetPicture(std::make_shared<Picture>(px));
         }},
        {"text", [](Scene& s) { s.text->text = "Saldo 101"; }},
        {"text colour", [](Scene& s) { s.text->color = Color::Rgb(0xffcc00); }},
        {"font size", [](Scene& s) { s.text->fontSize = 40; }},
        {"text caret", [](Scene& s) { s.text->caret = true; }},
        {"text alignment", [](Scene& s) { s.text->alignment = TextAnchor::MiddleCenter; }},
        {"layout spacing", [](Scene& s) { s.layout->spacing = 12; }},
        {"scroll position", [](Scene& s) { s.scroll->SetVerticalNormalizedPosition(0.25f); }},
    };
    for (const Case& c : cases) {
        Open(true);
        Scene s = Build(engine_->Root());
        Step(3);
        const std::size_t drawn = Stats().framesDrawn, presents = Stats().presents;
        c.change(s);
        Step(5);
        EXPECT_EQ(Stats().framesDrawn, drawn + 1) << c.what;
        EXPECT_EQ(Stats().presents, presents + 1) << c.what;
        TearDown();
    }
}

TEST_F(IdleFramesTest, ATweenDrawsTheFramesItMovesAndARoutineTheFrameItChanges) {
    Open(true);
    Scene s = Build(engine_->Root());
    Step(3);
    std::size_t drawn = Stats().framesDrawn;
    tween::AnchorPosX(s.box, s.box->anchoredPosition.x + 200, 0.5f);  // 30 frames on the fixed step
    Step(60);
    const std::size_t moved = Stats().framesDrawn - drawn;
    EXPECT_GE(moved, 29u);
    EXPECT_LE(moved, 31u);

    struct Changer : Component {
        NARVO_COMPONENT(Changer)
        Text* text = nullptr;
        Routine Run() {
            co_await WaitSeconds{0.5f};
            text->text = "Saldo 200";
        }
    };
    auto* changer = engine_->Root().AddChild("Changer").AddComponent<Changer>();
    changer->text = s.text;
    changer->StartRoutine(changer->Run());
    drawn = Stats().framesDrawn;
    Step(60);
    EXPECT_EQ(Stats().framesDrawn, drawn + 1);
}

TEST_F(IdleFramesTest, AnExposeShowsTheCanvasAgainWithoutDrawingTheTree) {
    Open(true);
    Build(engine_->Root());
    Step(3);
    const std::size_t drawn = Stats().framesDrawn, presents = Stats().presents;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Step(3);
    EXPECT_EQ(Stats().presents, presents + 1);
    EXPECT_EQ(Stats().framesDrawn, drawn);
    // A lost canvas (render targets reset) is drawn again.
    e = SDL_Event{};
    e.type = SDL_RENDER_TARGETS_RESET;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Step(3);
    EXPECT_EQ(Stats().framesDrawn, drawn + 1);
}

// The pixel at (x, y) of a PNG file, as 0xRRGGBB.
std::uint32_t PixelOf(const std::string& file, int x, int y) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return 0xffffffffu;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!s) return 0xffffffffu;
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    std::uint32_t rgb = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    SDL_FreeSurface(s);
    return rgb;
}

TEST_F(IdleFramesTest, AnAutomationScreenshotIsOfAFreshFrame) {
    Open(true);
    Scene s = Build(engine_->Root());
    Step(3);
    // Changed after the last frame: no frame has drawn it yet.
    s.image->color = Color::Rgb(0x00ff00);
    Automation::Host host;
    host.redraw = [this] { layer_->DrawNow(); };
    Automation automation(std::move(host), true, -1, nullptr);
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("narvo-idle-" + std::to_string(getpid()) + ".png"))
                                 .string();
    auto answer = automation.Handle(R"({"cmd":"screenshot","file":")" + file + R"("})");
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->value("ok", false)) << answer->dump();
    EXPECT_EQ(PixelOf(file, 140, 100), 0x00ff00u);
    std::filesystem::remove(file);
    // The frame drawn for it counts as drawn: the next frame has nothing new.
    const std::size_t drawn = Stats().framesDrawn;
    Step(3);
    EXPECT_EQ(Stats().framesDrawn, drawn);
}

// The canvas as pixels (0xAARRGGBB... as read), for comparing two frames.
std::vector<std::uint32_t> Canvas(Renderer& r) {
    SDL_Surface* s = r.ReadCanvas();
    std::vector<std::uint32_t> px;
    if (!s) return px;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        px.insert(px.end(), row, row + s->w);
    }
    SDL_FreeSurface(s);
    return px;
}

// What a turning wheel redraws with an opaque image drawn over none, part or all of it.
TEST_F(IdleFramesTest, DrawingOnlyTheChangedPartsGivesTheFrameOfAFullDrawing) {
    struct Case {
        const char* what;
        RectF occluder;  // empty: none
        bool lamps;      // lamps blink as well
        int drawnParts;  // partial frames per turn: 1, or 0 when the wheel is wholly hidden
        const char* sprite = "panel";
    };
    const Case cases[] = {
        {"no occluder", {}, true, 1},
        // Transparent corners: what is drawn again is the turned disc's square, not the box.
        {"round wheel", {}, true, 1, "circle"},
        // A frame over part of the wheel, spanning it across: only the rows above or below it
        // are drawn again (the frame's shadow along its bottom edge is not opaque).
        {"occluder over the lower part", {100, 380, 520, 400}, true, 1},
        {"occluder over the upper part", {100, 150, 520, 400}, true, 1},
        {"occluder over all of it", {35, 135, 600, 600}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        Node& root = engine_->Root();
        Node& back = root.AddChild("Back");
        back.Stretch();
        back.AddComponent<Image>()->sprite = "panel";
        Node& wheel = Place(root.AddChild("Wheel"), 200, 300, 270, 270);
        wheel.AddComponent<Image>()->sprite = c.sprite;
        if (!c.occluder.Empty()) {
            Node& frame = Place(root.AddChild("Frame"), c.occluder.x, c.occluder.y, c.occluder.w,
                                c.occluder.h);
            frame.AddComponent<Image>()->sprite = "game/machine_frame";
        }
        Node& over = Place(root.AddChild("Over"), 150, 500, 400, 200);
        over.AddComponent<Image>()->color = Color::Rgb(0x224466, 200);
        std::vector<Node*> lamps;
        for (int i = 0; i < 4; ++i) {
            Node& lamp =
                Place(root.AddChild("Lamp" + std::to_string(i)), 40 + 160 * i, 100, 60, 60);
            lamp.AddComponent<Image>()->color = Color::Rgb(0xffee00);
            lamp.SetActive(i == 0);
            lamps.push_back(&lamp);
        }
        Step(2);
        for (int i = 1; i <= 24; ++i) {
            std::vector<DrawnItem> before, after;
            std::vector<RectF> areas;
            ApplyLayouts();
            DrawSignature(&before);
            wheel.localRotationZ -= 2.5f;  // the wheel turns
            if (c.lamps && i % 3 == 0) {   // a lamp goes on, the one before goes off
                lamps[std::size_t(i / 3 - 1) % 4]->SetActive(false);
                lamps[std::size_t(i / 3) % 4]->SetActive(true);
            }
            if (!c.occluder.Empty()) {
                // What the wheel's turn draws again is what the occluder leaves of its turned
                // box: nothing inside the occluder's opaque part.
                ApplyLayouts();
                DrawSignature(&after);
                ChangedAreas(before, after, &areas);
                if (c.drawnParts == 0) {
                    EXPECT_TRUE(areas.empty()) << "frame " << i;
                }
                const RectF inner{c.occluder.x + 40, c.occluder.y + 40, c.occluder.w - 80,
                                  c.occluder.h - 80};
                for (const RectF& a : areas)
                    EXPECT_TRUE(a.Intersect(inner).Empty())
                        << "frame " << i << ": " << a.x << " " << a.y << " " << a.w << " " << a.h;
            }
            const std::size_t partial = Stats().partialFrames, drawn = Stats().framesDrawn;
            Step();
            EXPECT_EQ(Stats().partialFrames, partial + std::size_t(c.drawnParts)) << "frame " << i;
            EXPECT_EQ(Stats().framesDrawn, drawn + std::size_t(c.drawnParts)) << "frame " << i;
            const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
            layer_->DrawNow();
            const std::vector<std::uint32_t> drawnWhole = Canvas(*layer_->GetRenderer());
            ASSERT_EQ(drawnInParts.size(), drawnWhole.size());
            std::size_t differ = 0;
            for (std::size_t p = 0; p < drawnWhole.size(); ++p)
                differ += drawnInParts[p] != drawnWhole[p];
            EXPECT_EQ(differ, 0u) << "frame " << i;
        }
        TearDown();
    }
}

// A text declares where it paints: a changed label (longer, shorter, running past its rect,
// wrapped onto more lines than its rect holds, with a caret, cleared) draws only that part of
// the canvas, and the part gives the frame of a full drawing.
TEST_F(IdleFramesTest, AChangedTextDrawsOnlyWhereItPaintsAndGivesTheFullFrame) {
    struct Case {
        const char* what;
        TextAnchor alignment;
        bool wrap;
        bool caret;
    };
    const Case cases[] = {
        {"left, wrapped", TextAnchor::UpperLeft, true, false},
        {"centred, one line running past its rect", TextAnchor::MiddleCenter, false, false},
        {"right, bottom, wrapped past its rect's height", TextAnchor::LowerRight, true, false},
        {"left with a caret", TextAnchor::MiddleLeft, false, true},
    };
    const char* texts[] = {
        "1.234", "Saldo 98.765.432 koin",
        "",      "Hadiah besar menunggu di putaran berikutnya, ayo putar lagi sekarang",
        "X1",    "<color=#ff4400>Menang</color> 500 koin"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(true);
        Node& root = engine_->Root();
        Node& back = root.AddChild("Back");
        back.Stretch();
        back.AddComponent<Image>()->sprite = "panel";
        Node& label = Place(root.AddChild("Label"), 120, 300, 160, 40);
        Text* text = label.AddComponent<Text>();
        text->alignment = c.alignment;
        text->wrap = c.wrap;
        text->caret = c.caret;
        text->fontSize = 30;
        text->text = "0";
        // Over the label's neighbourhood: a half-transparent band, drawn after it.
        Node& over = Place(root.AddChild("Over"), 60, 280, 500, 30);
        over.AddComponent<Image>()->color = Color::Rgb(0x224466, 160);
        Step(2);
        for (const char* t : texts) {
            SCOPED_TRACE(t);
            text->text = t;
            const std::size_t partial = Stats().partialFrames, drawn = Stats().framesDrawn;
            Step();
            EXPECT_EQ(Stats().framesDrawn, drawn + 1);
            EXPECT_EQ(Stats().partialFrames, partial + 1) << "the change drew the whole canvas";
            const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
            layer_->DrawNow();
            const std::vector<std::uint32_t> drawnWhole = Canvas(*layer_->GetRenderer());
            ASSERT_EQ(drawnInParts.size(), drawnWhole.size());
            std::size_t differ = 0;
            for (std::size_t p = 0; p < drawnWhole.size(); ++p)
                differ += drawnInParts[p] != drawnWhole[p];
            EXPECT_EQ(differ, 0u);
        }
        TearDown();
    }
}

// Images that come and go (a particle made or destroyed, a row shown or hidden, in the middle
// of the tree) and many small changes at once are drawn as parts of the canvas, and the parts
// give the frame of a full drawing.
TEST_F(IdleFramesTest, ImagesThatComeAndGoAndManySmallChangesDrawOnlyTheirParts) {
    Open(true);
    Node& root = engine_->Root();
    Node& back = root.AddChild("Back");
    back.Stretch();
    back.AddComponent<Image>()->sprite = "panel";
    Node& group = Place(root.AddChild("Group"), 0, 0, 720, 1280);
    std::vector<Image*> lamps;
    for (int i = 0; i < 10; ++i) {
        Node& lamp = Place(group.AddChild("Lamp" + std::to_string(i)), 20 + 70 * i, 900, 40, 40);
        lamps.push_back(lamp.AddComponent<Image>());
        lamps.back()->sprite = "circle";
    }
    Node& row = Place(group.AddChild("Row"), 100, 600, 300, 50);
    row.AddComponent<Image>()->color = Color::Rgb(0x884422, 200);
    // Over everything: a half-transparent band across the lamps and the particles' place.
    Node& over = Place(root.AddChild("Over"), 0, 880, 720, 30);
    over.AddComponent<Image>()->color = Color::Rgb(0x224466, 160);
    Step(2);
    Node* particle = nullptr;
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a particle made in the middle of the tree",
         [&] {
             particle = &Place(group.AddChild("Particle"), 330, 860, 60, 60);
             particle->SetSiblingIndex(3);
             particle->AddComponent<Image>()->sprite = "circle";
         }},
        {"the particle moves", [&] { particle->anchoredPosition.x += 7; }},
        {"the particle destroyed", [&] { particle->Destroy(); }},
        {"a row hidden", [&] { row.SetActive(false); }},
        {"the row shown again", [&] { row.SetActive(true); }},
        {"ten lamps change at once",
         [&] {
             for (Image* lamp : lamps) lamp->color = Color::Rgb(0xffee00);
         }},
        {"every other lamp goes off and the row is hidden",
         [&] {
             for (std::size_t i = 0; i < lamps.size(); i += 2) lamps[i]->node()->SetActive(false);
             row.SetActive(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const std::size_t partial = Stats().partialFrames, drawn = Stats().framesDrawn;
        Step();
        EXPECT_EQ(Stats().framesDrawn, drawn + 1);
        EXPECT_EQ(Stats().partialFrames, partial + 1) << "the change drew the whole canvas";
        const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
        layer_->DrawNow();
        EXPECT_EQ(drawnInParts, Canvas(*layer_->GetRenderer()));
    }
}

// A strip that scrolls in every frame inside a clip, over a few still images and under a shade
// (a reel): what the still images under it paint there is drawn once and copied back in the
// frames after, until one of them changes; every frame gives the frame of a full drawing.
TEST_F(IdleFramesTest, WhatIsUnderAScrollingStripIsCopiedBackInsteadOfDrawnAgain) {
    Open(true);
    Node& root = engine_->Root();
    Node& back = root.AddChild("Back");
    back.Stretch();
    back.AddComponent<Image>()->sprite = "panel";
    Node& frame = Place(root.AddChild("Frame"), 60, 260, 400, 260);
    Image* frameImage = frame.AddComponent<Image>();
    frameImage->sprite = "circle";
    Node& window = Place(root.AddChild("Window"), 100, 300, 200, 180);
    window.AddComponent<Image>()->color = Color::Rgb(0x224466, 180);
    Node& reel = Place(root.AddChild("Reel"), 110, 310, 180, 160);
    reel.AddComponent<RectMask>();
    Node& strip = Place(reel.AddChild("Strip"), 20, 0, 140, 600);
    strip.AddComponent<Image>()->sprite = "game/wheel";
    Node& shade = Place(reel.AddChild("Shade"), 0, 0, 180, 160);
    shade.AddComponent<Image>()->color = Color::Rgb(0x000000, 90);
    Step(2);
    for (int i = 0; i < 12; ++i) {
        strip.anchoredPosition.y += 13;
        if (i == 6) frameImage->color = Color::Rgb(0xffcc88);  // the copy is of the old frame
        const std::size_t partial = Stats().partialFrames;
        Step();
        ASSERT_EQ(Stats().partialFrames, partial + 1) << "frame " << i;
        // The frame covers the reel opaquely: the first frame draws it, the window, the strip
        // and the shade; the frames after copy the frame and the window back and draw the
        // strip and the shade. The frame's change draws all of its part (the back too), and
        // the frame after it keeps the reel's part anew.
        const std::size_t calls = Stats().drawCalls;
        const std::size_t expected = i == 0 || i == 7 ? 4 : i == 6 ? 5 : 2;
        EXPECT_EQ(calls, expected) << "frame " << i;
        const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
        layer_->DrawNow();
        EXPECT_EQ(drawnInParts, Canvas(*layer_->GetRenderer())) << "frame " << i;
    }
}

// A slowly turning image is drawn again when its farthest painted pixel has moved by a pixel: a
// round one (transparent corners) less often than a square one of the same size.
TEST_F(IdleFramesTest, ATurningImageIsDrawnAtTheRateItsRimMoves) {
    struct Case {
        const char* sprite;
        float reach;  // the farthest painted pixel from the centre, 270 x 270
    };
    const Case cases[] = {{"circle", 270.f * 31 / 64}, {"white", 135.f * std::sqrt(2.f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        Open(true);
        Node& wheel = Place(engine_->Root().AddChild("Wheel"), 200, 300, 270, 270);
        wheel.AddComponent<Image>()->sprite = c.sprite;
        Step(2);
        const std::size_t drawn = Stats().framesDrawn;
        constexpr float kTurn = 0.02f, kFrames = 600;  // 12 degrees in small steps
        for (int i = 0; i < int(kFrames); ++i) {
            wheel.localRotationZ -= kTurn;
            Step();
        }
        // One drawing per pixel the rim travels (the steps are rounded, and the rim's pixel is
        // a little farther out than the shape's edge).
        const float rim = kTurn * kFrames * 0.017453292f * c.reach;
        const float draws = float(Stats().framesDrawn - drawn);
        EXPECT_GE(draws, rim * 0.9f);
        EXPECT_LE(draws, rim * 1.1f + 2);
        TearDown();
    }
}

// A change inside an opaque box draws only the box and what is over it in that part of the
// canvas: the background and the images under the box are passed over, and the part still gives
// the frame of a full drawing.
TEST_F(IdleFramesTest, WhatAnOpaqueGraphicCoversOfAChangedPartIsNotDrawn) {
    Open(true);
    Node& root = engine_->Root();
    Node& back = root.AddChild("Back");
    back.Stretch();
    back.AddComponent<Image>()->sprite = "panel";
    Node& under = Place(root.AddChild("Under"), 120, 120, 200, 200);
    under.AddComponent<Image>()->sprite = "circle";
    Node& box = Place(root.AddChild("Box"), 100, 100, 300, 300);
    Image* cover = box.AddComponent<Image>();
    cover->sprite = "white";
    cover->color = Color::Rgb(0x336699);
    Node& lamp = Place(root.AddChild("Lamp"), 200, 200, 40, 40);
    Image* light = lamp.AddComponent<Image>();
    light->color = Color::Rgb(0xffee00, 128);
    Node& beside = Place(root.AddChild("Beside"), 500, 500, 40, 40);
    Image* other = beside.AddComponent<Image>();
    other->color = Color::Rgb(0x00ff00, 128);
    Step(2);
    struct Case {
        const char* what;
        Image* changed;
        std::size_t drawCalls;  // in the partial frame
    };
    const Case cases[] = {
        {"inside the box: the box and the lamp", light, 2},
        {"outside it: the background and the image", other, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) {
            c.changed->color = Color::Rgb(i % 2 ? 0xff2200 : 0x2200ff, 128);
            const std::size_t partial = Stats().partialFrames;
            Step();
            ASSERT_EQ(Stats().partialFrames, partial + 1);
            EXPECT_EQ(Stats().drawCalls, c.drawCalls);
            const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
            layer_->DrawNow();
            EXPECT_EQ(drawnInParts, Canvas(*layer_->GetRenderer()));
        }
    }
}

// A nine-sliced panel drawn from its pieces, over images that change under its rounded corner
// and under its opaque middle, and itself growing or fading: a change it hides draws nothing,
// every other is a partial frame, and the parts give the frame of a full drawing.
TEST_F(IdleFramesTest, ASlicedPanelOverChangingImagesDrawsInPartsWhatAWholeFrameDraws) {
    Open(true);
    Node& root = engine_->Root();
    Node& back = root.AddChild("Back");
    back.Stretch();
    back.AddComponent<Image>()->color = Color::Rgb(0x203040);
    Node& atCorner = Place(root.AddChild("AtCorner"), 90, 190, 40, 40);
    Image* corner = atCorner.AddComponent<Image>();
    Node& inMiddle = Place(root.AddChild("InMiddle"), 300, 400, 60, 60);
    Image* middle = inMiddle.AddComponent<Image>();
    Node& window = Place(root.AddChild("Window"), 100, 200, 500, 640);
    Image* panel = window.AddComponent<Image>();
    panel->sprite = "shell/panel";
    panel->type = Image::Type::Sliced;
    Step(2);
    struct Case {
        const char* what;
        std::function<void(int)> change;
        bool hidden;  // under the panel's opaque middle
    };
    const Case cases[] = {
        {"under its corner",
         [&](int i) { corner->color = Color::Rgb(i % 2 ? 0xff2200 : 0x22ff00); }, false},
        {"under its middle",
         [&](int i) { middle->color = Color::Rgb(i % 2 ? 0xff2200 : 0x2200ff); }, true},
        {"it grows", [&](int i) { window.sizeDelta.y = 640.f + float(7 * (i + 1)); }, false},
        {"it fades",
         [&](int i) { panel->color = Color::White().WithAlpha(0.9f - 0.2f * float(i)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i) {
            c.change(i);
            const std::size_t partial = Stats().partialFrames, drawn = Stats().framesDrawn;
            Step();
            ASSERT_EQ(Stats().partialFrames, partial + (c.hidden ? 0 : 1));
            ASSERT_EQ(Stats().framesDrawn, drawn + (c.hidden ? 0 : 1));
            const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
            layer_->DrawNow();
            const std::vector<std::uint32_t> drawnWhole = Canvas(*layer_->GetRenderer());
            ASSERT_EQ(drawnInParts.size(), drawnWhole.size());
            std::size_t differ = 0;
            for (std::size_t p = 0; p < drawnWhole.size(); ++p)
                differ += drawnInParts[p] != drawnWhole[p];
            EXPECT_EQ(differ, 0u) << "step " << i;
        }
    }
}

// A slowly turning wheel under a lamp that blinks in every frame: each partial frame draws a
// part of the wheel, whose turned image is made once per step of its rim, not once per frame,
// and the parts give the frame of a full drawing.
TEST_F(IdleFramesTest, ATurningImageIsTurnedOncePerStepOfItsRim) {
    Open(true);
    Node& root = engine_->Root();
    Node& back = root.AddChild("Back");
    back.Stretch();
    back.AddComponent<Image>()->sprite = "panel";
    Node& wheel = Place(root.AddChild("Wheel"), 200, 300, 270, 270);
    wheel.AddComponent<Image>()->sprite = "circle";
    Node& lamp = Place(root.AddChild("Lamp"), 300, 400, 60, 60);
    Image* light = lamp.AddComponent<Image>();
    light->color = Color::Rgb(0xffee00, 128);
    Step(2);
    const std::size_t turned = Stats().turnedImages, drawn = Stats().framesDrawn;
    constexpr int kFrames = 60;
    for (int i = 0; i < kFrames; ++i) {
        wheel.localRotationZ -= 0.05f;  // 3 degrees in all: about 7 steps of the rim
        light->color = Color::Rgb(i % 2 ? 0xffee00 : 0xff8800, 128);
        const std::size_t partial = Stats().partialFrames;
        Step();
        ASSERT_EQ(Stats().partialFrames, partial + 1) << "frame " << i;
        if (i % 10 != 9) continue;
        const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
        layer_->DrawNow();
        const std::vector<std::uint32_t> drawnWhole = Canvas(*layer_->GetRenderer());
        std::size_t differ = 0;
        for (std::size_t p = 0; p < drawnWhole.size(); ++p)
            differ += drawnInParts[p] != drawnWhole[p];
        EXPECT_EQ(differ, 0u) << "frame " << i;
    }
    EXPECT_EQ(Stats().framesDrawn, drawn + kFrames + kFrames / 10);
    const float rim = 3.0f * 0.017453292f * 270.f * 31 / 64;  // pixels the rim travels
    EXPECT_LE(float(Stats().turnedImages - turned), rim + 2);
    EXPECT_GE(Stats().turnedImages - turned, 2u);
}

// Small coins that fall and turn: coins of one sprite, size and angle share one turned image
// wherever they are, a coin that moves but keeps its angle is not turned again, and the parts
// of each partial frame give the frame of a full drawing.
TEST_F(IdleFramesTest, FallingCoinsAtOneAngleShareTheirTurnedImage) {
    Open(true);
    Node& root = engine_->Root();
    Node& back = root.AddChild("Back");
    back.Stretch();
    back.AddComponent<Image>()->sprite = "panel";
    constexpr int kCoins = 12;
    std::vector<Node*> coins;
    for (int i = 0; i < kCoins; ++i) {
        Node& coin =
            Place(root.AddChild("Coin"), 40.f + 50.f * float(i), 100.3f + 7.1f * float(i), 44, 44);
        coin.AddComponent<Image>()->sprite = "circle";
        coin.localRotationZ = 30.f * float(i % 3);  // three angles among twelve coins
        coins.push_back(&coin);
    }
    Step(2);
    const std::size_t turned = Stats().turnedImages;
    constexpr int kFrames = 20;
    for (int i = 0; i < kFrames; ++i) {
        for (Node* coin : coins) coin->anchoredPosition.y -= 3.37f;  // falls, keeps its angle
        Step();
        if (i % 5 != 4) continue;
        const std::vector<std::uint32_t> drawnInParts = Canvas(*layer_->GetRenderer());
        layer_->DrawNow();
        const std::vector<std::uint32_t> drawnWhole = Canvas(*layer_->GetRenderer());
        std::size_t differ = 0;
        for (std::size_t p = 0; p < drawnWhole.size(); ++p)
            differ += drawnInParts[p] != drawnWhole[p];
        EXPECT_EQ(differ, 0u) << "frame " << i;
    }
    EXPECT_EQ(Stats().turnedImages, turned);  // the three made before serve every frame after
    for (Node* coin : coins) coin->localRotationZ += 45.f;
    Step();
    EXPECT_EQ(Stats().turnedImages, turned + 3);
}

// Resumes after `seconds` and stops the loop, noting the real and the game time of the resume.
struct Waiter : Component {
    NARVO_COMPONENT(Waiter)
    double seconds = 0.5;
    Clock::time_point resumedAt{};
    double gameTime = -1;
    long long frame = -1;
    Routine Run() {
        co_await WaitSeconds{float(seconds)};
        resumedAt = Clock::now();
        gameTime = Time::time();
        frame = Time::frameCount();
        Engine::Current()->RequestQuit();
    }
};

TEST_F(IdleFramesTest, ARoutineDueInHalfASecondWakesTheSleepingLoopInTime) {
    Open(false);
    Build(engine_->Root());
    auto* w = engine_->Root().AddChild("Waiter").AddComponent<Waiter>();
    Step(3);  // drawn; from now on nothing changes
    const auto start = Clock::now();
    const double startGame = Time::time();
    w->StartRoutine(w->Run());
    const int frames = engine_->Run(1000);
    const double realWait = std::chrono::duration<double>(w->resumedAt - start).count();
    ASSERT_GE(w->frame, 0) << "the routine never resumed";
    EXPECT_GE(realWait, 0.49);
    EXPECT_LE(realWait, 0.56) << "woke too late";
    // Game time keeps up with the real clock across the waits.
    EXPECT_NEAR(w->gameTime - startGame, realWait, 0.03);
    // At 60 frames per second that would be 30 frames; idle it waits in long steps.
    EXPECT_LT(frames, 20);
    EXPECT_GT(engine_->IdleWaits(), 0);
}

TEST_F(IdleFramesTest, TheFixedStepNeverWaits) {
    Open(true);
    Build(engine_->Root());
    auto* w = engine_->Root().AddChild("Waiter").AddComponent<Waiter>();
    Step(3);
    w->StartRoutine(w->Run());
    const long long started = Time::frameCount();
    const auto t0 = Clock::now();
    engine_->Run(1000);
    EXPECT_EQ(w->frame, started + 30);
    EXPECT_EQ(engine_->IdleWaits(), 0);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 0.3);
}

TEST_F(IdleFramesTest, AnIdleLoopStillRunsFramesAtLeastEveryIdleStep) {
    // Components that poll (socket pumps) are not starved: with nothing due, frames still come
    // every kMaxIdleWait.
    Open(false);
    Build(engine_->Root());
    struct Counter : Component {
        NARVO_COMPONENT(Counter)
        int updates = 0;
        void Update(float) override { ++updates; }
    };
    auto* c = engine_->Root().AddChild("Counter").AddComponent<Counter>();
    Step(3);
    const int before = c->updates;
    c->Delay(300, [] { Engine::Current()->RequestQuit(); });
    engine_->Run(1000);
    const int updates = c->updates - before;
    EXPECT_GE(updates, int(0.3 / kMaxIdleWait) - 1);
    EXPECT_LE(updates, 12);
}

}  // namespace
}  // namespace engine
