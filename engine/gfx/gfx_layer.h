#pragma once
// The rendering layer on the frame loop: window or headless canvas, SDL events into Input,
// audio, the automation channel, and a screenshot of the last frame at exit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/ui_pass.h"

namespace engine {

class Automation;
class Engine;
class Renderer;
struct LaunchOptions;

struct GfxSettings {
    bool headless = false;
    bool fixedStep = false;
    bool automation = false;
    std::string screenshot;  // written when the loop ends; empty: none
    std::string title = "Narvo";
    std::string renderer;  // the window's SDL render driver; empty: chosen (see Renderer::Open)
};

class GfxLayer {
public:
    static GfxLayer* Current();

    // Opens the canvas and audio and starts automation. False when no canvas can be opened.
    bool Open(const GfxSettings& settings);
    void Close();

    // The frame's steps, in the order the frame loop calls them.
    void BeginFrame();  // automation commands (real clock), SDL events
    // End of the frame's input; layouts; the tree is drawn and shown only when what it draws
    // changed since the last drawn frame (DrawSignature), or shown again after an expose.
    void Render();
    void EndFrame();  // automation answers for finished frames
    void Finish();    // the loop ended: the screenshot
    // Draws the current tree now and shows it (automation screenshots).
    void DrawNow();
    // The next Render draws the tree even when nothing changed.
    void Invalidate() { drawn_ = false; }
    // Waits while the loop is idle: for SDL events (window), automation input, or the time.
    void WaitIdle(double seconds);

    Renderer* GetRenderer() { return renderer_.get(); }
    const GfxSettings& Settings() const { return settings_; }

    GfxLayer();
    ~GfxLayer();  // Finish, then Close

private:
    friend std::unique_ptr<GfxLayer> InstallGfx(Engine&, const LaunchOptions&);
    Engine* engine_ = nullptr;
    std::uint32_t hooks_[3] = {0, 0, 0};
    bool finished_ = false;
    void EndDrawnFrame(bool whole);
    bool drawn_ = false;          // the canvas holds the frame of drawnSignature_
    long long trimmedLoad_ = -1;  // the scene load whose first whole frame trimmed the sprites
    bool exposed_ = false;        // the window wants the canvas shown again
    std::uint64_t drawnSignature_ = 0;
    std::vector<DrawnItem> drawnItems_, items_;  // of the canvas's frame, of this frame
    std::vector<RectF> areas_;                   // the parts of the canvas to draw again
    std::vector<std::uint8_t> changed_;          // per item of this frame: changed since the last
    GfxSettings settings_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Automation> automation_;
};

// Installs the layer on the engine's frame hooks for the given launch options (--headless,
// --fixed-step, --automation, --screenshot). Keep the returned layer while the loop runs;
// destroying it writes the screenshot of the last frame and closes window and audio. Null when
// no canvas can be opened (logged).
std::unique_ptr<GfxLayer> InstallGfx(Engine& engine, const LaunchOptions& options);

}  // namespace engine
