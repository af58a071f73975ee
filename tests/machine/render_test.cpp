// The game scene drawn headless: every sprite it names exists and rasterizes, and the canvas
// shows the machine (NARVO_SCREENSHOT_DIR, when set, keeps the picture).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite_cache.h"
#include "engine/gfx/ui_pass.h"
#include "tests/support/game_world.h"

using namespace narvo::test;

TEST(GameSceneArt, EverySpriteDrawsAndTheMachineShows) {
    // Set before the world is built, so scene and renderer both look for sprites in the source
    // assets.
    engine::SpriteCache::SetAssetsDir(NARVO_SOURCE_ASSETS);
    GameWorld w;
    w.hub->UserModel()->AddUserItem("coin", 1250000);
    w.hub->UserModel()->AddUserItem("shield", 2);
    w.Wait(1.2);
    engine::Renderer renderer;
    ASSERT_TRUE(renderer.Open(true));
    // Taken after the renderer has opened, so only lines logged while drawing are counted.
    const std::size_t logs = engine::log::NextIndex();
    renderer.BeginFrame();
    engine::DrawTree(renderer);
    renderer.EndFrame();
    // Any line fails the test, whatever its level, and its text becomes the failure message.
    for (const auto& line : engine::log::LinesSince(logs)) ADD_FAILURE() << line.text;

    // The surface belongs to this test, which frees it below.
    SDL_Surface* canvas = renderer.ReadCanvas();
    ASSERT_NE(canvas, nullptr);
    // The spin button's centre is orange, the reel windows' centres are parchment.
    auto pixel = [&](int x, int y) {
        Uint8 r, g, b, a;
        // pitch is the length of a row in bytes and can exceed width * 4, so the row is found in
        // bytes before the cast and x then counts whole pixels.
        const Uint32* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch);
        SDL_GetRGBA(row[x], canvas->format, &r, &g, &b, &a);
        return std::array<int, 3>{r, g, b};
    };
    auto reelRect = w.Find("MachineManager/ScrollRect1")->WorldRect();
    // Sampled at half height, 10 units in from the left edge; the button below is sampled 30 units
    // in.
    auto reel = pixel(int(reelRect.x + 10), int(reelRect.y + reelRect.h / 2));
    EXPECT_GT(reel[0], 180);
    EXPECT_GT(reel[1], 130);
    auto button = w.Find("MachineManager/SpinButton")->WorldRect();
    auto spin = pixel(int(button.x + 30), int(button.y + button.h / 2));
    // Loose bounds rather than exact colours: strong red with little blue is enough to tell
    // orange.
    EXPECT_GT(spin[0], 180);
    EXPECT_LT(spin[2], 120);
    // The colour checks above are EXPECTs, so a failed one still reaches this release.
    SDL_FreeSurface(canvas);
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(renderer.SaveScreenshot(std::string(dir) + "/game_scene_unit.png"));
    }
}

TEST(GameSceneArt, RaidPanelAndShieldPopupDraw) {
    engine::SpriteCache::SetAssetsDir(NARVO_SOURCE_ASSETS);
    struct Case {
        std::vector<uint8_t> frame;
        double wait;
        const char* file;
    };
    // The waits count from the end of the spin. The shield popup closes after 2 s, so 0.5 s
    // catches it open.
    const Case cases[] = {
        {SpinFrame({"steal", "steal", "steal"}, "steal", 1, 2, Raid{"siti", true, 15000}), 2.8,
         "raid_panel_unit.png"},
        {SpinFrame({"shield", "shield", "shield"}, "shield", 1), 0.5, "shield_popup_unit.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        GameWorld w;
        w.Deliver(c.frame);
        w.StepUntil([&] { return !w.machine->IsSpinning(); });
        w.Wait(c.wait);
        engine::Renderer renderer;
        ASSERT_TRUE(renderer.Open(true));
        // Restarted for each case, so a line logged while building or spinning does not count
        // against the drawing.
        const std::size_t logs = engine::log::NextIndex();
        renderer.BeginFrame();
        engine::DrawTree(renderer);
        renderer.EndFrame();
        for (const auto& line : engine::log::LinesSince(logs)) ADD_FAILURE() << line.text;
        if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(renderer.SaveScreenshot(std::string(dir) + "/" + c.file));
        }
    }
}
