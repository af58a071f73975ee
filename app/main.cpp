// build/narvo: parses the command line, sets up the data directory and the log, creates the
// engine, installs the layers above the core (window/rendering/input, audio, automation — they
// register themselves through engine/core/layers.h), loads the start scene and runs the frame loop.
//
// Exit codes: 0 normal end, 1 start-up failure, 2 bad command line or configuration.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/demo_scene.h"
#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/gfx/gfx_layer.h"
#include "engine/gfx/sprite_cache.h"
#include "scenes/game_boot.h"

namespace {

// The window or headless canvas with input, audio and automation; alive while the loop runs.
std::unique_ptr<engine::GfxLayer> g_gfx;

// The scene the game opens first (set by the game's boot).
std::string g_firstScene;

// Registers the layers above the core and the game's scenes. Each layer adds one line here.
// Returns a non-empty reason when the game cannot start (a missing or malformed configuration).
std::string RegisterLayersAndScenes(const engine::LaunchOptions& options) {
    // [layers]
    engine::RegisterLayer(engine::Layer{
        "gfx",
        [](const engine::LaunchOptions& o, engine::Engine& e) {
            g_gfx = engine::InstallGfx(e, o);
            return g_gfx != nullptr;
        },
        nullptr, [](const engine::LaunchOptions&, engine::Engine&) { g_gfx.reset(); },
        // A window, or an automation session, runs until it is closed or told to quit.
        !options.headless || options.automation});
    // [scenes]
    narvo::RegisterDemoScene();
    Trelvani::GameBoot boot = Trelvani::InstallGame(options);
    g_firstScene = boot.firstScene;
    return boot.error;
}

// The first scene the application opens: the game's start-up scene. NARVO_SCENE names another
// registered scene instead (a developer switch; the widget demo is "DemoScene").
std::string StartScene() {
    // [start-scene]
    const char* chosen = std::getenv("NARVO_SCENE");
    if (chosen && *chosen) {
        if (engine::SceneManager::HasScene(chosen)) return chosen;
        engine::log::Warning("NARVO_SCENE: no scene named {}", chosen);
    }
    return g_firstScene.empty() ? std::string(narvo::kDemoSceneName) : g_firstScene;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Large blocks (sprite and text pixels) get mappings of their own, at a fixed size: freeing
    // one gives its memory back at once, instead of leaving a hole in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    std::string error;
    auto parsed = engine::ParseLaunchOptions(argc, argv, &error);
    if (!parsed) {
        std::fprintf(stderr, "narvo: %s\n%s", error.c_str(), engine::LaunchUsage().c_str());
        return 2;
    }
    engine::LaunchOptions options = *parsed;
    if (options.help) {
        std::fputs(engine::LaunchUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("narvo %s\n", engine::platform::VersionName().c_str());
        return 0;
    }

    // Data directory: --data-dir, else the platform default (XDG data home); created if missing.
    if (options.dataDirGiven) {
        engine::platform::SetDataDir(options.dataDir);
    }
    options.dataDir = engine::platform::DataDir();
    engine::log::Init(options.dataDir);
    engine::platform::SetHeadless(options.headless);
    // Large sprites rasterized once are read back at the next start.
    engine::SpriteCache::SetDiskCacheDir(engine::platform::UserCacheDir() + "/sprites");
    engine::SetCurrentLaunchOptions(options);
    engine::log::Info("Narvo {} starting (data directory {})", engine::platform::VersionName(),
                      options.dataDir);

    int code = 0;
    try {
        engine::Engine engine;
        engine.SetFixedStep(options.fixedStep);
        // Information lines reach the console and the file within about a second, also when
        // the game is idle.
        engine.AddFrameHook(engine::Phase::AfterRender, [] { engine::log::FlushIfDue(); });

        if (std::string bootError = RegisterLayersAndScenes(options); !bootError.empty()) {
            std::fprintf(stderr, "narvo: %s\n", bootError.c_str());
            engine::log::Error("{}", bootError);
            engine::log::Flush();
            return 2;
        }
        if (!engine::InstallLayers(options, engine)) {
            engine::log::Flush();
            return 1;
        }

        engine::SceneManager::LoadScene(StartScene());

        if (engine::HasLoopLayer()) {
            code = engine::RunLoopLayer(options, engine);
        } else {
            // Without a window the run is bounded: --frames N, or kDefaultHeadlessFrames.
            int frames = options.frames;
            if (frames < 0 && !engine::HasWindowLayer()) frames = engine::kDefaultHeadlessFrames;
            if (frames == 0) {
                // nothing to run
            } else if (options.fixedStep) {
                if (frames > 0)
                    engine.RunFixedStep(frames);
                else
                    while (!engine.QuitRequested()) engine.StepFrame();
            } else {
                engine.Run(frames);
            }
        }
        engine::ShutdownLayers(options, engine);
        engine::KeyValueStore::Default().Save();
        engine::log::Info("Narvo stopped after {} frames", engine.FrameCount());
    } catch (const std::exception& e) {
        engine::log::Error("fatal: {}", e.what());
        code = 1;
    }
    engine::log::Flush();
    return code;
}
