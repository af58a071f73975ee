#pragma once
// The one drawing path: a portrait canvas of 720 x 1280 units. Headless it is an offscreen
// surface drawn by SDL's software renderer. In a window drawn in software it is the same kind
// of surface, scaled to fit the window (letterboxed, resizable) into the window's own pixels,
// only the parts drawn since the last frame; with a renderer that samples textures (OpenGL) it
// is a render-target texture scaled into the window. Everything above this class draws the same
// way in every case, and screenshots read the canvas.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/gfx/color.h"

namespace engine {

constexpr int kCanvasWidth = 720;
constexpr int kCanvasHeight = 1280;

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
    RectF Intersect(const RectF& o) const;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool operator==(const RectF&) const = default;
};

struct Vec2f {
    float x = 0, y = 0;
};

// The axis-aligned bounds of `rect` turned `degrees` clockwise around `pivot` (relative to the
// rect's top left).
RectF RotatedBounds(const RectF& rect, float degrees, Vec2f pivot);

// The node tree's rect (same fields, canvas units) as the renderer's.
inline RectF ToRectF(const Rect& r) { return RectF{r.x, r.y, r.w, r.h}; }

class SpriteCache;
class TextRasterizer;

// Counters the benchmark and tests read: how often something was rasterized (SVG to pixels, text
// to pixels) since start.
struct RenderStats {
    std::size_t spriteRasterizations = 0;
    std::size_t spriteDiskLoads = 0;  // rasterized sprites read from the disk cache instead
    std::size_t textRasterizations = 0;
    std::size_t drawCalls = 0;      // copies in the last frame
    std::size_t framesDrawn = 0;    // frames whose tree was drawn (BeginFrame .. EndFrame)
    std::size_t presents = 0;       // frames shown (drawn ones and re-shown ones after an expose)
    std::size_t partialFrames = 0;  // drawn frames that drew only a changed part of the canvas
    std::size_t turnedImages = 0;   // rotated sprites computed by hand (one per angle drawn)
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer that is open, or null. There is at most one.
    static Renderer* Current();

    // Headless: SDL's dummy video driver and an offscreen canvas. Windowed: a resizable window
    // (default size fits the display, portrait). False, with a log line, when SDL fails.
    // `driver` names SDL's render driver for the window ("software", "opengl", ...); empty
    // chooses: the SDL_RENDER_DRIVER hint when set, else the hardware renderer unless it runs on
    // a software rasterizer (Mesa's llvmpipe, softpipe, swrast), where SDL's software renderer
    // draws the canvas for far less work.
    bool Open(bool headless, const std::string& title = "Narvo", const std::string& driver = "");
    void Close();
    bool IsOpen() const { return renderer_ != nullptr; }
    // Different for every Open (0 while closed): textures made for one opening are gone after
    // Close, so holders of textures compare it before they use or free theirs.
    std::uint64_t Id() const { return id_; }
    bool Headless() const { return headless_; }

    SDL_Renderer* Sdl() const { return renderer_; }
    SDL_Window* Window() const { return window_; }

    // A frame: BeginFrame clears the canvas, draws go to it, EndFrame shows it in the window.
    void BeginFrame(Color clear = Color::Rgb(0x000000));
    // A frame that draws one part of the canvas again: `area` (whole pixels) is cleared and
    // every draw until EndFrame (or the next BeginPartialFrame, for another part of the same
    // frame) is clipped to it; the rest keeps the last frame's pixels.
    void BeginPartialFrame(Color clear, const RectF& area);
    void EndFrame();
    // Shows the last frame's canvas again (the window was exposed or resized).
    void Present();
    // The render driver in use ("software", "opengl", ...; "offscreen" headless).
    const std::string& DriverName() const { return driverName_; }

    // A part of the canvas as it stands, kept under `key` (drawn in software only; one copy per
    // part, the few parts kept lately), and copied back into the canvas by RestoreArea when the
    // part and key are the same again: false when no such copy is kept. `area` is in whole
    // pixels. A copy not restored or kept for a while is dropped.
    void KeepArea(const RectF& area, std::uint64_t key);
    bool RestoreArea(const RectF& area, std::uint64_t key);

    // Clip rectangles nest: a pushed rect is intersected with the one around it.
    void PushClip(const RectF& rect);
    void PopClip();
    bool ClipActive() const { return !clips_.empty(); }
    RectF CurrentClip() const;

    // Draws a texture (null draws nothing) into dst with a colour and alpha modulation, rotated by
    // `degrees` clockwise around `pivot` (relative to dst's top left).
    void Draw(SDL_Texture* texture, const SDL_Rect* src, const RectF& dst, Color tint,
              float degrees = 0, Vec2f pivot = {});
    void FillRect(const RectF& rect, Color color);
    void OutlineRect(const RectF& rect, Color color);

    // The last frame as a 720 x 1280 RGBA surface (caller frees), or null.
    SDL_Surface* ReadCanvas();
    // The window's picture as last shown (ARGB8888, the window's size) where it is kept between
    // frames (the window's own pixels drawn in software, or the kept picture of a renderer that
    // samples textures, such as OpenGL); null otherwise. Caller frees.
    SDL_Surface* ReadWindow();
    // Writes the last frame as PNG. False, with a log line, on failure.
    bool SaveScreenshot(const std::string& path);

    // Window pixels to canvas units and back (letterbox offset and scale). Headless the two are
    // the same.
    Vec2f ScreenToCanvas(float x, float y) const;
    Vec2f CanvasToScreen(float x, float y) const;
    // The part of the window the canvas fills, in window pixels.
    SDL_Rect Viewport() const;

    SpriteCache& Sprites() { return *sprites_; }
    TextRasterizer& Texts() { return *texts_; }
    RenderStats& Stats() { return stats_; }

private:
    void ApplyClip();
    bool CreateWindowRenderer(const std::string& driver);
    void ShowCanvas();
    void ScaleIntoShown(const SDL_Rect& viewport, int outW, int outH);
    bool OpenWindowCanvas();
    void ShowInWindowSurface();
    void ScaleCanvasInto(SDL_Surface* window, const SDL_Rect& viewport, const SDL_Rect& part);
    void OutputSize(int* w, int* h) const;
    bool DrawRotatedByHand(SDL_Texture* texture, const RectF& dst, float degrees, Vec2f pivot);
    bool DrawSmallTurned(SDL_Texture* texture, const RectF& dst, float degrees, Vec2f pivot);
    void RotatePixels(const SDL_Surface* pixels, const RectF& dst, float degrees, Vec2f pivot,
                      float reach, int ax, int ay, int aw, int ah, void* locked, int lockedPitch);

    bool headless_ = false;
    std::uint64_t id_ = 0;
    bool ownsSdlVideo_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the canvas drawn in software (headless or a window)
    // Drawn in software in a window: the canvas is surface_, scaled into the window's pixels.
    bool windowCanvas_ = false;
    const SDL_Surface* shownSurface_ = nullptr;  // the window surface last drawn into
    // Per window column (row) of the viewport: the canvas column (row) of its left (upper)
    // sample and the weight of the one after it (0..256), for the viewport's size.
    std::vector<int> scaleCol_, scaleRow_;
    std::vector<std::uint16_t> weightCol_, weightRow_;
    int scaledW_ = 0, scaledH_ = 0;
    std::vector<Uint32> scaleBuffer_;  // a window row's two canvas rows, blended
    std::vector<SDL_Rect> shownRects_;
    SDL_Texture* target_ = nullptr;  // windowed canvas
    // With a renderer that samples textures (OpenGL), the canvas scaled to the window, kept
    // between frames: a partial frame scales only its parts into it, and showing it is a 1:1
    // copy. `damage_` holds the canvas parts drawn since it was last brought up to date.
    SDL_Texture* shown_ = nullptr;
    int shownW_ = 0, shownH_ = 0;
    bool shownStale_ = true;
    std::vector<RectF> damage_;
    // Sprites rotated by hand, each the turned image (within the canvas) at one angle, computed
    // part by part as frames draw them: while the angle stays, a frame that draws a part
    // computed before copies it.
    struct Turned {
        SDL_Texture* source = nullptr;
        std::uintptr_t serial = 0;  // the source's serial (its texture's user data)
        RectF dst;
        float degrees = 0;
        Vec2f pivot;
        SDL_Texture* texture = nullptr;
        int x = 0, y = 0, w = 0, h = 0;  // its canvas pixels
        std::vector<SDL_Rect> done;      // the parts computed so far (canvas pixels)
        std::size_t used = 0;            // framesDrawn when it was last drawn
        int texW = 0, texH = 0;          // the texture's size (at least w x h)
    };
    std::vector<Turned> turned_;
    Turned* TakeTurned(std::vector<Turned>& store, std::size_t max, Turned fresh);
    void DrawTurned(SDL_Texture* source, Turned& turned, const SDL_Rect& to, int ox, int oy);
    // Small sprites turned, each whole at one angle, size and pivot (canvas pixels relative to
    // the whole-pixel position it is drawn at), shared by every sprite drawn so.
    static constexpr float kSmallTurned = 96;  // the longest side, in canvas pixels
    std::vector<Turned> smallTurned_;
    // Parts of the canvas kept by KeepArea.
    struct Kept {
        SDL_Rect rect{};
        std::uint64_t key = 0;
        SDL_Surface* pixels = nullptr;
        std::size_t used = 0;  // framesDrawn when it was last kept or restored
    };
    std::vector<Kept> kept_;
    bool KeptRect(const RectF& area, SDL_Rect* rect) const;
    std::vector<RectF> clips_;
    std::string driverName_;
    bool sampled_ = false;  // a renderer that samples textures (not SDL's software renderer)
    std::unique_ptr<SpriteCache> sprites_;
    std::unique_ptr<TextRasterizer> texts_;
    RenderStats stats_;
};

}  // namespace engine
