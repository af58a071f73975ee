/*
 * Runs the drawing side of each engine frame through three hooks: BeginFrame passes SDL events to
 * Input, Render draws what changed, EndFrame lets automation answer. Render compares a signature
 * of the node tree with the one stored for the canvas, then redraws everything, some areas or
 * nothing. drawn_, drawnSignature_ and drawnItems_ together describe what the canvas holds, so
 * they have to be updated with it. On a still screen the engine calls WaitIdle, while KeepAwake
 * holds the frame rate after input or a drawn change.
 */
#include "engine/gfx/gfx_layer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/launch_options.h"
#include "engine/core/loop.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/automation.h"
#include "engine/gfx/input.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite_cache.h"
#include "engine/gfx/ui_pass.h"

namespace engine {
namespace {
GfxLayer* g_layer = nullptr;
constexpr Color kClear = Color::Rgb(0x0c0620);
}  // namespace

GfxLayer::GfxLayer() = default;
// The screenshot comes first because it needs the renderer that Close destroys. The hooks and the
// idle waiter hold a raw pointer to this layer, so they are taken off the engine before the layer
// is gone.
GfxLayer::~GfxLayer() {
    Finish();
    if (engine_ && Engine::Current() == engine_) {
        for (auto id : hooks_)
            if (id) engine_->RemoveFrameHook(id);
        engine_->SetIdleWaiter(nullptr);
        engine_->SetSleepWhenIdle(false);
        Engine::SetWaker(nullptr);
    }
    Close();
}

GfxLayer* GfxLayer::Current() { return g_layer; }

bool GfxLayer::Open(const GfxSettings& settings) {
    Close();
    settings_ = settings;
    platform::SetHeadless(settings.headless);
    // SDL reads the driver hints when it starts video and audio, so they are set before either is
    // opened.
    if (settings.headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    renderer_ = std::make_unique<Renderer>();
    if (!renderer_->Open(settings.headless, settings.title, settings.renderer)) {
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
        host.redraw = [this] { DrawNow(); };
        host.drawStats = [this] {
            const RenderStats& s = renderer_->Stats();
            // engine_ is read at call time: InstallGfx sets it only after Open has returned.
            return nlohmann::json{{"draws", s.framesDrawn},
                                  {"partial", s.partialFrames},
                                  {"presents", s.presents},
                                  {"idleWaits", engine_ ? engine_->IdleWaits() : 0}};
        };
        automation_ = std::make_unique<Automation>(std::move(host), settings.fixedStep);
    }
    g_layer = this;
    return true;
}

void GfxLayer::Close() {
    if (g_layer == this) g_layer = nullptr;
    // Goes before the renderer, which the drawStats callback dereferences without a check.
    automation_.reset();
    audio::Close();
    audio::SetClock(nullptr);
    if (renderer_) renderer_->Close();
    renderer_.reset();
}

void GfxLayer::BeginFrame() {
    if (automation_) automation_->BeforeFrame();
    SDL_Event e;
    bool events = false;
    while (SDL_PollEvent(&e)) {
        events = true;
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The canvas itself is still good here, so Render can show it again without
                    // drawing the tree.
                    exposed_ = true;
                    break;
                default:
                    break;
            }
        } else if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
            drawn_ = false;  // the canvas texture lost its pixels
        }
        Input::HandleEvent(e);
    }
    // Input is handled over the next frames (a press, then its release): stay at the frame rate.
    if (engine_ && (events || (automation_ && automation_->Busy()))) engine_->KeepAwake();
}

// Draws regardless of the signature, but records signature and items as Render does, so a
// following Render with an unchanged tree draws nothing.
void GfxLayer::DrawNow() {
    if (!renderer_) return;
    ApplyLayouts();
    drawnSignature_ = DrawSignature(&drawnItems_) ^ (renderer_->Id() * 0x9e3779b97f4a7c15ull);
    renderer_->BeginFrame(kClear);
    DrawRoots(*renderer_);
    renderer_->EndFrame();
    EndDrawnFrame(true);
}

void GfxLayer::EndDrawnFrame(bool whole) {
    renderer_->Sprites().EndFrame(whole);
    // The first whole frame of a scene shows what it needs: the images only the scene before
    // showed (the splash's background) are freed.
    if (whole && SceneManager::LastLoadFrame() != trimmedLoad_) {
        trimmedLoad_ = SceneManager::LastLoadFrame();
        renderer_->Sprites().TrimUnused();
#if defined(__GLIBC__)
        malloc_trim(0);  // what the scene before left free in the heap goes back as well
#endif
    }
    drawn_ = true;
    exposed_ = false;
}

void GfxLayer::Render() {
    // The frame's passes are over: what goes down from here on (automation commands after this
    // frame, SDL events polled at the start of the next) is the next frame's input.
    Input::NewFrame();
    if (!renderer_) return;
    ApplyLayouts();
    // The renderer's id is mixed in so that an equal tree on another renderer still counts as
    // changed.
    const std::uint64_t signature =
        DrawSignature(&items_) ^ (renderer_->Id() * 0x9e3779b97f4a7c15ull);
    if (!drawn_ || signature != drawnSignature_) {
        // Where only a few images changed, only their parts of the canvas are drawn again.
        const RectF canvas{0, 0, float(kCanvasWidth), float(kCanvasHeight)};
        if (drawn_) {
            ChangedAreas(drawnItems_, items_, &areas_, &changed_);
        } else {
            areas_.clear();
            areas_.push_back(canvas);
            changed_.clear();
        }
        drawnSignature_ = signature;
        // Swapped before drawing: changed_ is indexed by this frame's items, and DrawRootsIn below
        // gets them as drawnItems_. The old list's storage is reused for the next frame.
        std::swap(drawnItems_, items_);
        if (areas_.empty()) {  // what changed is not on the canvas
            if (exposed_) renderer_->Present();
            exposed_ = false;
            return;
        }
        // A single area as large as the canvas takes the full path, and so also counts as whole
        // for trimming sprites.
        const bool whole = areas_.size() == 1 && areas_[0].w >= canvas.w && areas_[0].h >= canvas.h;
        if (whole) {
            renderer_->BeginFrame(kClear);
            DrawRoots(*renderer_);
        } else {
            // Each area is cleared and drawn on its own, then one EndFrame finishes them all.
            for (const RectF& area : areas_) {
                renderer_->BeginPartialFrame(kClear, area);
                DrawRootsIn(*renderer_, drawnItems_, area, &changed_);
            }
            ++renderer_->Stats().partialFrames;
        }
        renderer_->EndFrame();
        EndDrawnFrame(whole);
        // Something moves: the next frame comes at the frame rate.
        if (engine_) engine_->KeepAwake();
    } else if (exposed_) {
        renderer_->Present();
        exposed_ = false;
    }
}

void GfxLayer::WaitIdle(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    const bool window = renderer_ && !settings_.headless;
    const bool commands = automation_ && !automation_->InputClosed();
    for (;;) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return;
        // Rounded up so a short rest still waits: 0.4 ms left becomes 1 ms, where 0 would spin.
        const int ms = std::max(1, int(std::ceil(left * 1000)));
        if (!commands) {
            // With a null event SDL leaves what arrived in the queue, for BeginFrame to poll.
            if (window)
                SDL_WaitEventTimeout(nullptr, ms);
            else
                SDL_Delay(Uint32(ms));
            return;
        }
        // Commands and window events both end the wait: look at the window between slices.
        if (automation_->WaitForInput(window ? std::min(ms, 5) : ms)) return;
        if (window) {
            // Pumping gathers window events into the queue and SDL_HasEvents only looks, so
            // BeginFrame still receives them.
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
        }
        // Once input has closed, the next call finds commands false and waits on SDL or the time
        // alone.
        if (automation_->InputClosed()) return;
    }
}

void GfxLayer::EndFrame() {
    if (automation_) automation_->AfterFrame();
}

void GfxLayer::Finish() {
    if (finished_) return;
    // Set before saving, so the destructor's call after an explicit Finish does not write the file
    // again.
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
    settings.renderer = options.renderer;
    auto layer = std::make_unique<GfxLayer>();
    // engine_ is still null on failure, so the destructor leaves the engine alone.
    if (!layer->Open(settings)) return nullptr;
    // Moving the unique_ptr out to the caller does not move the layer, so this pointer stays valid
    // in the hooks until the layer is destroyed.
    GfxLayer* l = layer.get();
    layer->engine_ = &engine;
    layer->hooks_[0] = engine.AddFrameHook(Phase::BeginFrame, [l] { l->BeginFrame(); });
    layer->hooks_[1] = engine.AddFrameHook(Phase::Render, [l] { l->Render(); });
    layer->hooks_[2] = engine.AddFrameHook(Phase::AfterRender, [l] { l->EndFrame(); });
    if (!options.headless) engine.SetTargetFrameRate(60);
    if (!options.fixedStep) {
        // On the real clock a still screen lets the loop sleep between due times and events.
        engine.SetSleepWhenIdle(true);
        // Headless without automation has neither window events nor commands to wait for, so no
        // waiter is set.
        if (options.automation || !options.headless)
            engine.SetIdleWaiter([l](double seconds) { l->WaitIdle(seconds); });
        if (!options.headless) {
            // Static, so the event type is registered with SDL once, however often a layer is
            // installed.
            static const Uint32 kWakeEvent = SDL_RegisterEvents(1);
            // SDL_PushEvent may be called from other threads. The pushed event ends WaitIdle's
            // wait, and BeginFrame then polls it like any other, which keeps the loop awake.
            Engine::SetWaker([] {
                SDL_Event e{};
                e.type = kWakeEvent;
                SDL_PushEvent(&e);
            });
        }
    }
    return layer;
}

}  // namespace engine
