/*
 * Ties the canvas, audio, SDL input and optional automation to the engine's frame loop. InstallGfx
 * opens a GfxLayer and registers its three steps as frame hooks: BeginFrame feeds input in, Render
 * closes that input and draws the node tree, and EndFrame lets automation follow up. The hooks
 * hold a plain pointer to the layer, so its destructor has to remove them. Opening also publishes
 * the layer as the current one until it is closed.
 */
#include "engine/gfx_layer.h"

#include "engine/audio.h"
#include "engine/automation.h"
#include "engine/input.h"
#include "engine/launch_options.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/platform.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/sprite_cache.h"
#include "engine/time.h"
#include "engine/ui_pass.h"

namespace engine {
namespace {
// Not owned; set at the end of a successful Open and cleared by that layer's Close.
GfxLayer* g_layer = nullptr;
constexpr Color kClear = Color::Rgb(0x0c0620);
}  // namespace

GfxLayer::GfxLayer() = default;
// Finish must precede Close, which destroys the renderer the screenshot is taken from. The hooks
// are removed only while engine_ is still the current engine, as the pointer may otherwise be
// stale.
GfxLayer::~GfxLayer() {
    Finish();
    if (engine_ && Engine::Current() == engine_)
        for (auto id : hooks_)
            if (id) engine_->RemoveFrameHook(id);
    Close();
}

GfxLayer* GfxLayer::Current() { return g_layer; }

bool GfxLayer::Open(const GfxSettings& settings) {
    Close();
    settings_ = settings;
    platform::SetHeadless(settings.headless);
    if (settings.headless) {
        // SDL reads the driver hints when it initialises a subsystem, so they have to be set
        // before the renderer and audio are opened.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->Open(settings.headless, settings.title)) {
        renderer_.reset();
        return false;
    }
    audio::SetClock([] { return Time::time(); });
    audio::Open(settings.headless);
    if (settings.automation) {
        Automation::Host host;
        host.sceneName = [] { return SceneManager::ActiveSceneName(); };
        host.frameCount = [] { return Time::frameCount(); };
        host.time = [] { return Time::time(); };
        automation_ = std::make_unique<Automation>(std::move(host), settings.fixedStep);
    }
    // Reached only on success, so Current() does not return a layer whose canvas failed to open.
    g_layer = this;
    return true;
}

// Runs at the start of Open and again on destruction, so it must cope with a layer that holds
// nothing.
void GfxLayer::Close() {
    if (g_layer == this) g_layer = nullptr;
    automation_.reset();
    audio::Close();
    audio::SetClock(nullptr);
    if (renderer_) renderer_->Close();
    renderer_.reset();
}

void GfxLayer::BeginFrame() {
    if (automation_) automation_->BeforeFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Input::HandleEvent(e);
}

void GfxLayer::Render() {
    // The frame's passes are over: what goes down from here on (automation commands after this
    // frame, SDL events polled at the start of the next) is the next frame's input.
    Input::NewFrame();
    // Null once the layer is closed; the frame's input has been ended by then even though nothing
    // is drawn.
    if (!renderer_) return;
    renderer_->BeginFrame(kClear);
    DrawTree(*renderer_);
    renderer_->EndFrame();
    renderer_->Sprites().EndFrame();
}

void GfxLayer::EndFrame() {
    if (automation_) automation_->AfterFrame();
}

void GfxLayer::Finish() {
    // The flag is not reset, so an explicit call followed by the destructor saves one screenshot.
    if (finished_) return;
    finished_ = true;
    if (renderer_ && !settings_.screenshot.empty()) {
        if (renderer_->SaveScreenshot(settings_.screenshot)) log::Info("Screenshot written");
    }
}

std::unique_ptr<GfxLayer> InstallGfx(Engine& engine, const LaunchOptions& options) {
    GfxSettings settings;
    settings.headless = options.headless;
    settings.fixedStep = options.fixedStep;
    settings.automation = options.automation;
    settings.screenshot = options.screenshotFile;
    auto layer = std::make_unique<GfxLayer>();
    if (!layer->Open(settings)) return nullptr;
    GfxLayer* l = layer.get();
    // Set only after Open succeeded, so the destructor of a failed layer leaves the engine alone.
    layer->engine_ = &engine;
    layer->hooks_[0] = engine.AddFrameHook(Phase::BeginFrame, [l] { l->BeginFrame(); });
    layer->hooks_[1] = engine.AddFrameHook(Phase::Render, [l] { l->Render(); });
    layer->hooks_[2] = engine.AddFrameHook(Phase::AfterRender, [l] { l->EndFrame(); });
    if (!options.headless) engine.SetTargetFrameRate(60);
    return layer;
}

}  // namespace engine
