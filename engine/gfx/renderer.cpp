#include "engine/gfx/renderer.h"

#include <SDL_image.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/base/log.h"
#include "engine/gfx/sprite_cache.h"
#include "engine/gfx/text_render.h"

namespace engine {
namespace {
Renderer* g_current = nullptr;
std::uint64_t g_lastId = 0;

SDL_FRect ToSdl(const RectF& r) { return SDL_FRect{r.x, r.y, r.w, r.h}; }

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The OpenGL renderer string of an SDL renderer on OpenGL ("" for other drivers).
std::string GlRendererString(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    if (std::string(info.name).rfind("opengl", 0) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned int);
    auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!glGetString) return "";
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* s = glGetString(kGlRenderer);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// False when the machine shows no graphics device at all (no DRM node, no NVIDIA device): there
// OpenGL could only be a software rasterizer, and loading it costs far more memory than SDL's
// software renderer.
bool HasGraphicsDevice() {
#if defined(__linux__)
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

bool IsSoftwareRasterizer(const std::string& glRenderer) {
    const std::string s = Lower(glRenderer);
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (s.find(name) != std::string::npos) return true;
    return false;
}
}  // namespace

RectF RectF::Intersect(const RectF& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return RectF{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

RectF RotatedBounds(const RectF& r, float degrees, Vec2f pivot) {
    const float rad = degrees * 0.017453292519943295f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float px = r.x + pivot.x, py = r.y + pivot.y;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (float cx : {r.x, r.x + r.w})
        for (float cy : {r.y, r.y + r.h}) {
            const float dx = cx - px, dy = cy - py;
            const float qx = px + dx * c - dy * s, qy = py + dx * s + dy * c;
            x0 = std::min(x0, qx);
            y0 = std::min(y0, qy);
            x1 = std::max(x1, qx);
            y1 = std::max(y1, qy);
        }
    return RectF{x0, y0, x1 - x0, y1 - y0};
}

Renderer::Renderer() = default;
Renderer::~Renderer() { Close(); }

Renderer* Renderer::Current() { return g_current; }

bool Renderer::CreateWindowRenderer(const std::string& driver) {
    const char* hinted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    std::string chosen = !driver.empty() ? driver : (hinted && *hinted ? hinted : "");
    auto software = [&]() -> SDL_Renderer* {
        // The window's own pixels, not a texture of another (OpenGL) renderer behind them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (OpenWindowCanvas()) return renderer_;
        return SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    };
    if (chosen.empty() && !HasGraphicsDevice()) {
        log::Info("No graphics device: drawing with the software renderer");
        renderer_ = software();
    } else if (Lower(chosen) == "software") {
        renderer_ = software();
    } else {
        if (!chosen.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, chosen.c_str());
        if (!HasGraphicsDevice()) {
            // Asked for by name where OpenGL can only be Mesa's software rasterizer: its helper
            // threads (one per core) cost more in waking up than they share of a 2D frame, so
            // it rasterizes on the drawing thread unless LP_NUM_THREADS says otherwise.
#if defined(__unix__)
            setenv("LP_NUM_THREADS", "0", 0);
#endif
        }
        renderer_ = SDL_CreateRenderer(
            window_, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ && chosen.empty()) {
            const std::string gl = GlRendererString(renderer_);
            if (IsSoftwareRasterizer(gl)) {
                log::Info("OpenGL runs on {}: drawing with the software renderer", gl);
                SDL_DestroyRenderer(renderer_);
                renderer_ = software();
            }
        }
        if (!renderer_) renderer_ = software();
    }
    if (!renderer_) return false;
    SDL_RendererInfo info;
    driverName_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "";
    sampled_ = driverName_ != "software";
    log::Info("Render driver {}", driverName_);
    return true;
}

// The canvas of a window drawn in software: a surface of ours that SDL's software renderer draws
// into, as headless. Needs window pixels of 32 bits in the canvas's order (X11 and Wayland give
// them); false otherwise, and SDL's software renderer draws the window instead.
bool Renderer::OpenWindowCanvas() {
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (!shown || (shown->format->format != SDL_PIXELFORMAT_RGB888 &&
                   shown->format->format != SDL_PIXELFORMAT_ARGB8888))
        return false;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    windowCanvas_ = true;
    shownStale_ = true;
    return true;
}

namespace {

// The video drivers that draw nowhere a player can see. Chosen by SDL on its own when no display
// is reachable; a window on one of them runs frames nobody sees, so only an explicit choice in
// SDL_VIDEODRIVER (tests, screenshots) lets them through.
bool NamedDriverReachesAScreen() {
    const char* current = SDL_GetCurrentVideoDriver();
    if (!current) return false;
    const std::string name = current;
    if (name != "offscreen" && name != "dummy") return true;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen && *chosen;
}

}  // namespace

bool Renderer::Open(bool headless, const std::string& title, const std::string& driver) {
    Close();
    headless_ = headless;
    if (headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log::Error("SDL video init failed: {}", SDL_GetError());
            return false;
        }
        ownsSdlVideo_ = true;
    }
    if (!headless && !NamedDriverReachesAScreen()) {
        log::Error(
            "No display: the window cannot be shown (no X11 or Wayland display is reachable; set "
            "DISPLAY or WAYLAND_DISPLAY, or run with --headless)");
        Close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
        driverName_ = "offscreen";
        if (!renderer_) {
            log::Error("Offscreen renderer failed: {}", SDL_GetError());
            Close();
            return false;
        }
    } else {
        int h = 960;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200)
            h = std::min(kCanvasHeight, int(usable.h * 0.9));
        int w = h * kCanvasWidth / kCanvasHeight;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                   h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            log::Error("Window creation failed: {}", SDL_GetError());
            Close();
            return false;
        }
        CreateWindowRenderer(driver);
        if (renderer_ && !windowCanvas_)
            target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, kCanvasWidth, kCanvasHeight);
        if (!renderer_ || (!target_ && !windowCanvas_)) {
            log::Error("Renderer creation failed: {}", SDL_GetError());
            Close();
            return false;
        }
        // The canvas is opaque: shown by copying, not blending over the window's black.
        if (target_) SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    sprites_ = std::make_unique<SpriteCache>(renderer_, &stats_);
    texts_ = std::make_unique<TextRasterizer>(renderer_, &stats_);
    g_current = this;
    id_ = ++g_lastId;
    BeginFrame();
    return true;
}

void Renderer::Close() {
    if (g_current == this) g_current = nullptr;
    id_ = 0;
    sprites_.reset();
    texts_.reset();
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    if (shown_) SDL_DestroyTexture(shown_);
    shown_ = nullptr;
    shownW_ = shownH_ = 0;
    shownStale_ = true;
    damage_.clear();
    for (Turned& t : turned_) SDL_DestroyTexture(t.texture);
    turned_.clear();
    for (Turned& t : smallTurned_) SDL_DestroyTexture(t.texture);
    smallTurned_.clear();
    for (Kept& k : kept_) SDL_FreeSurface(k.pixels);
    kept_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    windowCanvas_ = false;
    shownSurface_ = nullptr;
    scaledW_ = scaledH_ = 0;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    clips_.clear();
    driverName_.clear();
    sampled_ = false;
    if (ownsSdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsSdlVideo_ = false;
}

void Renderer::BeginFrame(Color clear) {
    if (!renderer_) return;
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
    stats_.drawCalls = 0;
    shownStale_ = true;
    damage_.clear();
}

void Renderer::BeginPartialFrame(Color clear, const RectF& area) {
    if (!renderer_) return;
    if (target_) SDL_SetRenderTarget(renderer_, target_);
    clips_.clear();
    clips_.push_back(area);
    ApplyClip();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_FRect r = ToSdl(area);
    SDL_RenderFillRectF(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    stats_.drawCalls = 0;
    damage_.push_back(area);
}

void Renderer::EndFrame() {
    if (!renderer_) return;
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    ++stats_.framesDrawn;
    ShowCanvas();
    // A kept part goes when it was not used for a second of frames.
    constexpr std::size_t kKeptFrames = 60;
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (stats_.framesDrawn - it->used > kKeptFrames) {
            SDL_FreeSurface(it->pixels);
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
    // A turned image goes when it was not drawn for a few frames (its angle moved on).
    constexpr std::size_t kTurnedFrames = 30;
    for (std::vector<Turned>* store : {&turned_, &smallTurned_}) {
        for (auto it = store->begin(); it != store->end();) {
            if (stats_.framesDrawn - it->used > kTurnedFrames) {
                SDL_DestroyTexture(it->texture);
                it = store->erase(it);
            } else {
                ++it;
            }
        }
    }
}

void Renderer::Present() {
    if (!renderer_) return;
    if (windowCanvas_) shownStale_ = true;  // the window's pixels may be gone
    ShowCanvas();
    ApplyClip();
}

void Renderer::ShowCanvas() {
    ++stats_.presents;
    if (windowCanvas_) return ShowInWindowSurface();
    if (!target_) return;  // headless: the surface is the frame
    // The canvas is drawn at its own size and scaled once into the window.
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_Rect vp = Viewport();
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    if (sampled_ && ww > 0 && wh > 0) {
        ScaleIntoShown(vp, ww, wh);
        if (shown_) {
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_Rect all{0, 0, ww, wh};
            SDL_RenderCopy(renderer_, shown_, nullptr, &all);
            SDL_RenderPresent(renderer_);
            SDL_SetRenderTarget(renderer_, target_);
            return;
        }
    }
    SDL_SetRenderTarget(renderer_, nullptr);
    // Only the bars beside the scaled canvas are cleared (none when it fills the window).
    if (vp.x > 0 || vp.y > 0 || vp.x + vp.w < ww || vp.y + vp.h < wh) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, target_, nullptr, &vp);
    SDL_RenderPresent(renderer_);
    SDL_SetRenderTarget(renderer_, target_);
}

void Renderer::ScaleIntoShown(const SDL_Rect& vp, int ww, int wh) {
    if (!shown_ || shownW_ != ww || shownH_ != wh) {
        if (shown_) SDL_DestroyTexture(shown_);
        shown_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   ww, wh);
        shownW_ = shown_ ? ww : 0;
        shownH_ = shown_ ? wh : 0;
        shownStale_ = true;
        if (!shown_) return;  // shown the plain way
        SDL_SetTextureBlendMode(shown_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(shown_, SDL_ScaleModeNearest);
    }
    SDL_SetRenderTarget(renderer_, shown_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (shownStale_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, target_, nullptr, &vp);
    } else {
        // Each drawn part again, with the canvas pixels around it that the window's pixels at
        // its edge sample, mapped exactly as the whole canvas is.
        const double kx = double(vp.w) / kCanvasWidth, ky = double(vp.h) / kCanvasHeight;
        for (const RectF& a : damage_) {
            const int x0 = std::max(0, int(std::floor(a.x)) - 2);
            const int y0 = std::max(0, int(std::floor(a.y)) - 2);
            const int x1 = std::min(kCanvasWidth, int(std::ceil(a.x + a.w)) + 2);
            const int y1 = std::min(kCanvasHeight, int(std::ceil(a.y + a.h)) + 2);
            if (x1 <= x0 || y1 <= y0) continue;
            const SDL_Rect src{x0, y0, x1 - x0, y1 - y0};
            const SDL_FRect dst{float(vp.x + x0 * kx), float(vp.y + y0 * ky), float((x1 - x0) * kx),
                                float((y1 - y0) * ky)};
            SDL_RenderCopyF(renderer_, target_, &src, &dst);
        }
    }
    damage_.clear();
    shownStale_ = false;
}

void Renderer::ShowInWindowSurface() {
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (!shown) return;
    const SDL_Rect vp = Viewport();
    const bool whole =
        shownStale_ || shown != shownSurface_ || shown->w != shownW_ || shown->h != shownH_;
    shownRects_.clear();
    if (whole) {
        if (vp.x > 0 || vp.y > 0 || vp.x + vp.w < shown->w || vp.y + vp.h < shown->h)
            SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 0, 0, 0));
        ScaleCanvasInto(shown, vp, vp);
        SDL_UpdateWindowSurface(window_);
    } else {
        // Each drawn part again, with the window pixels around it whose samples reach into it;
        // every window pixel is computed from its own position, so a part gives the pixels of
        // the whole.
        const double kx = double(vp.w) / kCanvasWidth, ky = double(vp.h) / kCanvasHeight;
        for (const RectF& a : damage_) {
            const int x0 = std::max(vp.x, vp.x + int(std::floor((a.x - 2) * kx)));
            const int y0 = std::max(vp.y, vp.y + int(std::floor((a.y - 2) * ky)));
            const int x1 = std::min(vp.x + vp.w, vp.x + int(std::ceil((a.x + a.w + 2) * kx)));
            const int y1 = std::min(vp.y + vp.h, vp.y + int(std::ceil((a.y + a.h + 2) * ky)));
            if (x1 <= x0 || y1 <= y0) continue;
            const SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
            ScaleCanvasInto(shown, vp, part);
            shownRects_.push_back(part);
        }
        if (!shownRects_.empty())
            SDL_UpdateWindowSurfaceRects(window_, shownRects_.data(), int(shownRects_.size()));
    }
    damage_.clear();
    shownStale_ = false;
    shownSurface_ = shown;
    shownW_ = shown->w;
    shownH_ = shown->h;
}

// The window pixels `part` (inside `vp`, where the whole canvas goes) from the canvas: copied
// when the canvas fits 1:1, else each pixel bilinear from the canvas pixels around its centre.
void Renderer::ScaleCanvasInto(SDL_Surface* shown, const SDL_Rect& vp, const SDL_Rect& part) {
    if (part.w <= 0 || part.h <= 0) return;
    const auto* src = static_cast<const Uint8*>(surface_->pixels);
    const int srcPitch = surface_->pitch;
    auto* dst = static_cast<Uint8*>(shown->pixels);
    const int dstPitch = shown->pitch;
    if (vp.w == kCanvasWidth && vp.h == kCanvasHeight) {
        for (int y = part.y; y < part.y + part.h; ++y)
            std::memcpy(
                dst + std::ptrdiff_t(y) * dstPitch + std::ptrdiff_t(part.x) * 4,
                src + std::ptrdiff_t(y - vp.y) * srcPitch + std::ptrdiff_t(part.x - vp.x) * 4,
                std::size_t(part.w) * 4);
        return;
    }
    if (scaledW_ != vp.w || scaledH_ != vp.h) {
        // The sample of window pixel i of n: canvas position (i + 0.5) * size / n - 0.5.
        const auto table = [](int n, int size, std::vector<int>* at,
                              std::vector<std::uint16_t>* w) {
            at->resize(std::size_t(n));
            w->resize(std::size_t(n));
            for (int i = 0; i < n; ++i) {
                const double u = (i + 0.5) * double(size) / n - 0.5;
                long long f = std::llround(u * 256);
                if (f < 0) f = 0;
                if (f > (long long)(size - 1) * 256) f = (long long)(size - 1) * 256;
                int base = int(f >> 8), weight = int(f & 255);
                if (base >= size - 1) {
                    base = size - 2;
                    weight = 256;
                }
                (*at)[std::size_t(i)] = base;
                (*w)[std::size_t(i)] = std::uint16_t(weight);
            }
        };
        table(vp.w, kCanvasWidth, &scaleCol_, &weightCol_);
        table(vp.h, kCanvasHeight, &scaleRow_, &weightRow_);
        scaledW_ = vp.w;
        scaledH_ = vp.h;
    }
    const auto lerp = [](Uint32 a, Uint32 b, Uint32 w) {
        const Uint32 rb = ((a & 0x00ff00ff) * (256 - w) + (b & 0x00ff00ff) * w + 0x00800080) >> 8;
        const Uint32 g = ((a & 0x0000ff00) * (256 - w) + (b & 0x0000ff00) * w + 0x00008000) >> 8;
        return (rb & 0x00ff00ff) | (g & 0x0000ff00);
    };
    // Each window row blends its two canvas rows first, over the canvas columns the part
    // samples, then each of its pixels the two blended columns around its centre.
    const int c0 = scaleCol_[std::size_t(part.x - vp.x)];
    const int c1 = scaleCol_[std::size_t(part.x + part.w - 1 - vp.x)] + 1;
    scaleBuffer_.resize(std::size_t(c1 - c0 + 1));
    Uint32* blended = scaleBuffer_.data();
    for (int y = part.y; y < part.y + part.h; ++y) {
        const std::size_t row = std::size_t(y - vp.y);
        const auto* r0 =
            reinterpret_cast<const Uint32*>(src + std::ptrdiff_t(scaleRow_[row]) * srcPitch);
        const auto* r1 =
            reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(r0) + srcPitch);
        const Uint32 wy = weightRow_[row];
        int c = c0;
        auto* out = reinterpret_cast<Uint32*>(dst + std::ptrdiff_t(y) * dstPitch);
#if defined(__SSE2__)
        // The same sums as `lerp`, side by side in 16-bit lanes (alpha too, which the window
        // does not show).
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
        const __m128i upper = _mm_set1_epi16(short(256 - wy)), lower = _mm_set1_epi16(short(wy));
        for (; c + 4 <= c1 + 1; c += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + c));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + c));
            const auto mix = [&](__m128i pa, __m128i pb) {
                return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pa, upper),
                                                                  _mm_mullo_epi16(pb, lower)),
                                                    half),
                                      8);
            };
            const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + (c - c0)),
                             _mm_packus_epi16(low, high));
        }
#endif
        for (; c <= c1; ++c) blended[c - c0] = lerp(r0[c], r1[c], wy);
        int x = part.x;
#if defined(__SSE2__)
        for (; x < part.x + part.w; ++x) {
            const std::size_t col = std::size_t(x - vp.x);
            const int at = scaleCol_[col] - c0;
            const short wx = short(weightCol_[col]);
            const __m128i across = _mm_set_epi16(wx, wx, wx, wx, short(256 - wx), short(256 - wx),
                                                 short(256 - wx), short(256 - wx));
            __m128i v = _mm_mullo_epi16(
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended + at)),
                                  zero),
                across);
            v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), half), 8);
            out[x] = 0xff000000u | Uint32(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
        }
#endif
        for (; x < part.x + part.w; ++x) {
            const std::size_t col = std::size_t(x - vp.x);
            const int at = scaleCol_[col] - c0;
            out[x] = 0xff000000u | lerp(blended[at], blended[at + 1], weightCol_[col]);
        }
    }
}

bool Renderer::KeptRect(const RectF& area, SDL_Rect* rect) const {
    if (!surface_ || !renderer_) return false;
    const int x0 = std::max(0, int(std::lround(area.x))),
              y0 = std::max(0, int(std::lround(area.y)));
    const int x1 = std::min(kCanvasWidth, int(std::lround(area.x + area.w)));
    const int y1 = std::min(kCanvasHeight, int(std::lround(area.y + area.h)));
    if (x1 <= x0 || y1 <= y0) return false;
    *rect = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    return true;
}

void Renderer::KeepArea(const RectF& area, std::uint64_t key) {
    SDL_Rect rect;
    if (!KeptRect(area, &rect)) return;
    Kept* slot = nullptr;
    for (Kept& k : kept_)
        if (k.rect.x == rect.x && k.rect.y == rect.y && k.rect.w == rect.w && k.rect.h == rect.h)
            slot = &k;
    if (!slot) {
        constexpr std::size_t kMaxKept = 8;
        if (kept_.size() >= kMaxKept) {  // the one used longest ago makes room
            auto oldest =
                std::min_element(kept_.begin(), kept_.end(),
                                 [](const Kept& a, const Kept& b) { return a.used < b.used; });
            SDL_FreeSurface(oldest->pixels);
            kept_.erase(oldest);
        }
        SDL_Surface* pixels =
            SDL_CreateRGBSurfaceWithFormat(0, rect.w, rect.h, 32, surface_->format->format);
        if (!pixels) return;
        SDL_SetSurfaceBlendMode(pixels, SDL_BLENDMODE_NONE);
        kept_.push_back(Kept{rect, key, pixels, 0});
        slot = &kept_.back();
    }
    SDL_RenderFlush(renderer_);  // the part as drawn so far
    SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
    SDL_Rect from = rect, to{0, 0, rect.w, rect.h};
    if (SDL_BlitSurface(surface_, &from, slot->pixels, &to) != 0) {
        slot->key = ~key;  // never matches what it was meant to keep
        return;
    }
    slot->key = key;
    slot->used = stats_.framesDrawn;
}

bool Renderer::RestoreArea(const RectF& area, std::uint64_t key) {
    SDL_Rect rect;
    if (!KeptRect(area, &rect)) return false;
    for (Kept& k : kept_) {
        if (k.key != key || k.rect.x != rect.x || k.rect.y != rect.y || k.rect.w != rect.w ||
            k.rect.h != rect.h)
            continue;
        SDL_RenderFlush(renderer_);  // what was queued goes under the copy, not over it
        SDL_Rect from{0, 0, rect.w, rect.h}, to = rect;
        if (SDL_BlitSurface(k.pixels, &from, surface_, &to) != 0) return false;
        k.used = stats_.framesDrawn;
        return true;
    }
    return false;
}

RectF Renderer::CurrentClip() const {
    return clips_.empty() ? RectF{0, 0, float(kCanvasWidth), float(kCanvasHeight)} : clips_.back();
}

void Renderer::PushClip(const RectF& rect) {
    clips_.push_back(CurrentClip().Intersect(rect));
    ApplyClip();
}

void Renderer::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
}

void Renderer::ApplyClip() {
    if (!renderer_) return;
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const RectF& c = clips_.back();
    int x0 = int(std::lround(c.x)), y0 = int(std::lround(c.y));
    int x1 = int(std::lround(c.x + c.w)), y1 = int(std::lround(c.y + c.h));
    // An empty clip must still clip everything away; SDL treats a 0x0 rect as "no clip".
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) r = SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &r);
}

void Renderer::Draw(SDL_Texture* texture, const SDL_Rect* src, const RectF& dst, Color tint,
                    float degrees, Vec2f pivot) {
    if (!renderer_ || !texture || tint.a == 0 || dst.w <= 0 || dst.h <= 0) return;
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    if (sprites_ && sprites_->IsOpaque(texture))
        SDL_SetTextureBlendMode(texture, tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_FRect d = ToSdl(dst);
    const bool rotated = std::fabs(degrees) > 0.01f;
    if (sampled_) {
        // A texture copied 1:1 at a whole-pixel position gives the same pixels with nearest
        // sampling, which costs a fraction of linear filtering on a software rasterizer behind
        // OpenGL; scaled and rotated copies keep linear filtering.
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        const int sw = src ? src->w : tw, sh = src ? src->h : th;
        const bool exact = !rotated && dst.w == float(sw) && dst.h == float(sh) &&
                           dst.x == std::floor(dst.x) && dst.y == std::floor(dst.y);
        const SDL_ScaleMode want = exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        SDL_ScaleMode now = SDL_ScaleModeLinear;
        if (SDL_GetTextureScaleMode(texture, &now) == 0 && now != want) {
            SDL_RenderFlush(renderer_);  // queued copies keep the mode they were queued with
            SDL_SetTextureScaleMode(texture, want);
        }
    }
    if (rotated && !src && DrawRotatedByHand(texture, dst, degrees, pivot)) {
        // drawn
    } else if (rotated) {
        SDL_FPoint c{pivot.x, pivot.y};
        SDL_RenderCopyExF(renderer_, texture, src, &d, degrees, &c, SDL_FLIP_NONE);
    } else {
        SDL_RenderCopyF(renderer_, texture, src, &d);
    }
    ++stats_.drawCalls;
}

namespace {

// A texture's serial, kept by SDL with the texture: a new texture at the address of a freed one
// has none yet, so it is never taken for the one turned before.
std::uintptr_t TextureSerial(SDL_Texture* texture) {
    void* tag = SDL_GetTextureUserData(texture);
    if (!tag) {
        static std::uintptr_t lastSerial = 0;
        tag = reinterpret_cast<void*>(++lastSerial);
        SDL_SetTextureUserData(texture, tag);
    }
    return reinterpret_cast<std::uintptr_t>(tag);
}

}  // namespace

// A place in `store` for `fresh` (its texture not yet set): the one of the same texture size
// drawn longest ago and not in this frame gives its texture; otherwise a new texture is made,
// and past `max` the one drawn longest ago goes. Null when no texture could be made.
Renderer::Turned* Renderer::TakeTurned(std::vector<Turned>& store, std::size_t max, Turned fresh) {
    Turned* taken = nullptr;
    for (Turned& t : store)
        if (t.texW == fresh.texW && t.texH == fresh.texH && t.used < stats_.framesDrawn &&
            (!taken || t.used < taken->used))
            taken = &t;
    if (taken) {
        fresh.texture = taken->texture;
        *taken = std::move(fresh);
        return taken;
    }
    if (store.size() >= max) {
        auto oldest =
            std::min_element(store.begin(), store.end(),
                             [](const Turned& a, const Turned& b) { return a.used < b.used; });
        SDL_DestroyTexture(oldest->texture);
        store.erase(oldest);
    }
    fresh.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, fresh.texW, fresh.texH);
    if (!fresh.texture) return nullptr;
    SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(fresh.texture, SDL_ScaleModeNearest);
    store.push_back(std::move(fresh));
    return &store.back();
}

// Copies `to` (canvas pixels) from the turned image whose texture starts at canvas (ox, oy), with
// the source sprite's tint and alpha.
void Renderer::DrawTurned(SDL_Texture* source, Turned& turned, const SDL_Rect& to, int ox, int oy) {
    turned.used = stats_.framesDrawn;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(source, &r, &g, &b);
    SDL_GetTextureAlphaMod(source, &a);
    SDL_SetTextureColorMod(turned.texture, r, g, b);
    SDL_SetTextureAlphaMod(turned.texture, a);
    const SDL_Rect part{to.x - ox, to.y - oy, to.w, to.h};
    SDL_RenderCopy(renderer_, turned.texture, &part, &to);
}

// SDL's software renderer rotates the whole texture for every rotated copy, however little of it
// the clip lets through. Here the turned image is computed by hand once per angle (bilinear, like
// SDL's smooth rotation) and the part inside the clip copied unrotated.
bool Renderer::DrawRotatedByHand(SDL_Texture* texture, const RectF& dst, float degrees,
                                 Vec2f pivot) {
    if (!sprites_ || !(headless_ || driverName_ == "software")) return false;
    if (dst.w <= kSmallTurned && dst.h <= kSmallTurned)
        return DrawSmallTurned(texture, dst, degrees, pivot);
    const RectF turned = RotatedBounds(dst, degrees, pivot);
    const float x0 = std::floor(turned.x), y0 = std::floor(turned.y);
    RectF area{x0, y0, std::ceil(turned.x + turned.w) - x0, std::ceil(turned.y + turned.h) - y0};
    area = area.Intersect(clips_.empty() ? RectF{0, 0, float(kCanvasWidth), float(kCanvasHeight)}
                                         : CurrentClip());
    area = area.Intersect(RectF{0, 0, float(kCanvasWidth), float(kCanvasHeight)});
    const int ax = int(std::floor(area.x)), ay = int(std::floor(area.y));
    const int aw = int(std::ceil(area.x + area.w)) - ax, ah = int(std::ceil(area.y + area.h)) - ay;
    if (area.Empty() || aw <= 0 || ah <= 0) return true;
    // The whole turned image within the canvas, made once for this angle.
    const RectF canvas{0, 0, float(kCanvasWidth), float(kCanvasHeight)};
    const RectF whole =
        RectF{x0, y0, std::ceil(turned.x + turned.w) - x0, std::ceil(turned.y + turned.h) - y0}
            .Intersect(canvas);
    const int fx = int(std::floor(whole.x)), fy = int(std::floor(whole.y));
    const int fw = int(std::ceil(whole.x + whole.w)) - fx,
              fh = int(std::ceil(whole.y + whole.h)) - fy;
    const std::uintptr_t serial = TextureSerial(texture);
    Turned* cached = nullptr;
    for (Turned& t : turned_)
        if (t.source == texture && t.serial == serial && t.dst == dst && t.degrees == degrees &&
            t.pivot.x == pivot.x && t.pivot.y == pivot.y && t.x == fx && t.y == fy && t.w == fw &&
            t.h == fh) {
            cached = &t;
            break;
        }
    if (!cached) {
        if (!sprites_->Pixels(texture)) return false;  // not a sprite: SDL rotates it
        // Textures come in steps of kTurnedStep pixels a side: the image at the next angle
        // (about as large) takes over the texture of one not drawn in this frame, the one drawn
        // longest ago (particles that spin in every frame take over each other's).
        constexpr int kTurnedStep = 64;
        constexpr std::size_t kMaxTurned = 8;
        cached = TakeTurned(turned_, kMaxTurned,
                            Turned{texture,
                                   serial,
                                   dst,
                                   degrees,
                                   pivot,
                                   nullptr,
                                   fx,
                                   fy,
                                   fw,
                                   fh,
                                   {},
                                   0,
                                   (fw + kTurnedStep - 1) / kTurnedStep * kTurnedStep,
                                   (fh + kTurnedStep - 1) / kTurnedStep * kTurnedStep});
        if (!cached) return false;
        ++stats_.turnedImages;
    }
    // The part this draw needs, computed unless a part computed before holds it. Past a few
    // parts, the whole image is computed once.
    SDL_Rect need{ax, ay, aw, ah};
    const bool held = std::any_of(cached->done.begin(), cached->done.end(), [&](const SDL_Rect& d) {
        return d.x <= need.x && d.y <= need.y && d.x + d.w >= need.x + need.w &&
               d.y + d.h >= need.y + need.h;
    });
    if (!held) {
        const SDL_Surface* pixels = sprites_->Pixels(texture);
        if (!pixels) return false;
        constexpr std::size_t kMaxParts = 6;
        if (cached->done.size() >= kMaxParts) need = SDL_Rect{fx, fy, fw, fh};
        SDL_Rect local{need.x - fx, need.y - fy, need.w, need.h};
        void* locked = nullptr;
        int lockedPitch = 0;
        if (SDL_LockTexture(cached->texture, &local, &locked, &lockedPitch) != 0) return false;
        RotatePixels(pixels, dst, degrees, pivot, sprites_->Reach(texture), need.x, need.y, need.w,
                     need.h, locked, lockedPitch);
        SDL_UnlockTexture(cached->texture);
        if (need.w == fw && need.h == fh) cached->done.clear();
        cached->done.push_back(need);
    }
    DrawTurned(texture, *cached, SDL_Rect{ax, ay, aw, ah}, fx, fy);
    return true;
}

// A small sprite turned is made once per angle, size and pivot at a whole-pixel position and
// kept whole: it is drawn at its rect moved to the nearest whole pixel, so every sprite of the
// same texture, size and angle (the coins of a shower) draws the same turned image wherever it
// is, and a sprite that moves but stays at its angle is not turned again.
bool Renderer::DrawSmallTurned(SDL_Texture* texture, const RectF& dst, float degrees, Vec2f pivot) {
    const float ix = std::round(dst.x), iy = std::round(dst.y);
    const RectF local{0, 0, dst.w, dst.h};
    const RectF turned = RotatedBounds(local, degrees, pivot);
    const int lx = int(std::floor(turned.x)), ly = int(std::floor(turned.y));
    const int lw = int(std::ceil(turned.x + turned.w)) - lx,
              lh = int(std::ceil(turned.y + turned.h)) - ly;
    if (lw <= 0 || lh <= 0) return true;
    RectF area{ix + float(lx), iy + float(ly), float(lw), float(lh)};
    area = area.Intersect(clips_.empty() ? RectF{0, 0, float(kCanvasWidth), float(kCanvasHeight)}
                                         : CurrentClip());
    area = area.Intersect(RectF{0, 0, float(kCanvasWidth), float(kCanvasHeight)});
    const int ax = int(std::floor(area.x)), ay = int(std::floor(area.y));
    const int aw = int(std::ceil(area.x + area.w)) - ax, ah = int(std::ceil(area.y + area.h)) - ay;
    if (area.Empty() || aw <= 0 || ah <= 0) return true;
    const std::uintptr_t serial = TextureSerial(texture);
    Turned* cached = nullptr;
    for (Turned& t : smallTurned_)
        if (t.source == texture && t.serial == serial && t.dst == local && t.degrees == degrees &&
            t.pivot.x == pivot.x && t.pivot.y == pivot.y) {
            cached = &t;
            break;
        }
    if (!cached) {
        const SDL_Surface* pixels = sprites_->Pixels(texture);
        if (!pixels) return false;  // not a sprite: SDL rotates it
        constexpr std::size_t kMaxSmallTurned = 160;
        cached = TakeTurned(
            smallTurned_, kMaxSmallTurned,
            Turned{texture, serial, local, degrees, pivot, nullptr, lx, ly, lw, lh, {}, 0, lw, lh});
        if (!cached) return false;
        void* locked = nullptr;
        int lockedPitch = 0;
        if (SDL_LockTexture(cached->texture, nullptr, &locked, &lockedPitch) != 0) return false;
        RotatePixels(pixels, local, degrees, pivot, sprites_->Reach(texture), lx, ly, lw, lh,
                     locked, lockedPitch);
        SDL_UnlockTexture(cached->texture);
        ++stats_.turnedImages;
    }
    DrawTurned(texture, *cached, SDL_Rect{ax, ay, aw, ah}, int(ix) + lx, int(iy) + ly);
    return true;
}

namespace {

// The x of [from, to) where lo <= v0 + step * (x - from) < hi, as [*a, *b) (empty at from when
// there is none): an interval, found roughly and then trimmed exactly at both ends.
void SpanWhere(long long v0, long long step, long long lo, long long hi, int from, int to, int* a,
               int* b) {
    const auto in = [&](long long x) {
        const long long v = v0 + step * (x - from);
        return v >= lo && v < hi;
    };
    long long x0 = from, x1 = to;
    if (step != 0) {
        double d0 = (double(lo) - double(v0)) / double(step);
        double d1 = (double(hi) - double(v0)) / double(step);
        if (step < 0) std::swap(d0, d1);
        x0 = std::clamp<long long>(from + (long long)std::floor(std::max(d0, -1e9)) - 1, from, to);
        x1 = std::clamp<long long>(from + (long long)std::ceil(std::min(d1, 1e9)) + 1, x0, to);
    }
    while (x0 < x1 && !in(x0)) ++x0;
    while (x1 > x0 && !in(x1 - 1)) --x1;
    *a = int(x0);
    *b = int(x0 < x1 ? x1 : x0);
}

// Bilinear with 8-bit weights (the fractions of the 16.16 sample), two channels at a time (red
// and blue, alpha and green), rounded at each step.
inline Uint32 Bilinear(Uint32 p00, Uint32 p10, Uint32 p01, Uint32 p11, long long tx, long long ty) {
    const Uint32 wx = Uint32(tx >> 8) & 0xff, wy = Uint32(ty >> 8) & 0xff;
    const auto lerp = [](Uint32 a, Uint32 b, Uint32 w) {
        const Uint32 rb = ((a & 0x00ff00ff) * (256 - w) + (b & 0x00ff00ff) * w + 0x00800080) >> 8;
        const Uint32 ag =
            (((a >> 8) & 0x00ff00ff) * (256 - w) + ((b >> 8) & 0x00ff00ff) * w + 0x00800080) >> 8;
        return (rb & 0x00ff00ff) | ((ag & 0x00ff00ff) << 8);
    };
    return lerp(lerp(p00, p10, wx), lerp(p01, p11, wx), wy);
}

}  // namespace

// Bilinear samples of the sprite's pixels turned into the canvas pixels ax.. x ay.. (aw x ah)
// into `locked` (ARGB8888 rows of `lockedPitch` bytes). `reach` is how far from the sprite's
// centre it paints (in its pixels; below 0 when not known): what lies farther out is transparent
// without sampling.
void Renderer::RotatePixels(const SDL_Surface* pixels, const RectF& dst, float degrees, Vec2f pivot,
                            float reach, int ax, int ay, int aw, int ah, void* locked,
                            int lockedPitch) {
    const float rad = degrees * 0.017453292519943295f;
    const float px = dst.x + pivot.x, py = dst.y + pivot.y;
    const int tw = pixels->w, th = pixels->h;
    const double sx = double(tw) / dst.w, sy = double(th) / dst.h;
    const auto* base = static_cast<const Uint8*>(pixels->pixels);
    const int pitch = pixels->pitch;
    const auto at = [&](long long x, long long y) -> Uint32 {
        if (x < 0 || y < 0 || x >= tw || y >= th) return 0;
        return reinterpret_cast<const Uint32*>(base + std::ptrdiff_t(y) * pitch)[x];
    };
    // Texture coordinates in 16.16 fixed point. They move by a constant step along a row, and
    // each row starts from the canvas's left edge, so a pixel gets the same sample however much
    // of the row is drawn (a partial frame gives the pixels of a full one).
    constexpr double kOne = 65536.0;
    const double dc = std::cos(double(rad)), ds = std::sin(double(rad));
    const long long stepX = std::llround(dc * sx * kOne), stepY = std::llround(-ds * sy * kOne);
    const long long limitX = (long long)tw << 16, limitY = (long long)th << 16;
    const long long lowest = -(1LL << 16);
    // The circle outside which every sample reads only transparent pixels: the four pixels a
    // sample reads lie within 2.2 pixels of it, and a pixel that paints lies within `reach` of
    // the sprite's centre. In canvas pixels, around the turned centre.
    const bool bounded = reach >= 0;
    const double radius = (double(reach) + 3.0) / std::min(sx, sy);
    const double ccx = double(dst.x) + 0.5 * dst.w - px, ccy = double(dst.y) + 0.5 * dst.h - py;
    const double centreX = px + ccx * dc - ccy * ds, centreY = py + ccx * ds + ccy * dc;
    for (int y = 0; y < ah; ++y) {
        Uint32* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(locked) +
                                                std::ptrdiff_t(y) * lockedPitch);
        int from = 0, to = aw;  // the row's pixels that may paint, relative to ax
        if (bounded) {
            const double dy = double(ay + y) + 0.5 - centreY;
            const double left = radius * radius - dy * dy;
            if (left <= 0) {
                from = to = 0;
            } else {
                const double half = std::sqrt(left) + 1.0;
                from = std::clamp(int(std::floor(centreX - half)) - ax, 0, aw);
                to = std::clamp(int(std::ceil(centreX + half)) - ax, from, aw);
            }
            std::fill(out, out + from, Uint32{0});
            std::fill(out + to, out + aw, Uint32{0});
        }
        // Back from the screen to the unrotated rect, then to texture pixels (the sample of
        // the canvas pixel at x = 0 of this row).
        const double qy = double(ay + y) + 0.5 - double(py);
        const double qx = 0.5 - double(px);
        const long long rowX =
            std::llround(((qx * dc + qy * ds + double(pivot.x)) * sx - 0.5) * kOne);
        const long long rowY =
            std::llround(((-qx * ds + qy * dc + double(pivot.y)) * sy - 0.5) * kOne);
        // Within the row's part whose samples read four pixels inside the sprite, no edge is
        // looked for; the rest (and the samples outside it) the general way.
        int inFrom = from, inTo = from, yFrom = from, yTo = from;
        SpanWhere(rowX + stepX * (ax + from), stepX, 0, (long long)(tw - 1) << 16, from, to,
                  &inFrom, &inTo);
        SpanWhere(rowY + stepY * (ax + from), stepY, 0, (long long)(th - 1) << 16, from, to, &yFrom,
                  &yTo);
        inFrom = std::max(inFrom, yFrom);
        inTo = std::max(inFrom, std::min(inTo, yTo));
        const auto general = [&](int x0, int x1) {
            long long tx = rowX + stepX * (ax + x0), ty = rowY + stepY * (ax + x0);
            for (int x = x0; x < x1; ++x, tx += stepX, ty += stepY) {
                if (tx <= lowest || ty <= lowest || tx >= limitX || ty >= limitY) {
                    out[x] = 0;
                    continue;
                }
                const long long ix = tx >> 16, iy = ty >> 16;  // floor
                const Uint32 p00 = at(ix, iy), p10 = at(ix + 1, iy), p01 = at(ix, iy + 1),
                             p11 = at(ix + 1, iy + 1);
                out[x] = (p00 | p10 | p01 | p11) == 0 ? 0 : Bilinear(p00, p10, p01, p11, tx, ty);
            }
        };
        general(from, inFrom);
        long long tx = rowX + stepX * (ax + inFrom), ty = rowY + stepY * (ax + inFrom);
        for (int x = inFrom; x < inTo; ++x, tx += stepX, ty += stepY) {
            const auto* row0 =
                reinterpret_cast<const Uint32*>(base + std::ptrdiff_t(ty >> 16) * pitch) +
                (tx >> 16);
            const auto* row1 =
                reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(row0) + pitch);
#if defined(__SSE2__)
            // The same sums as Bilinear, the four channels side by side in 16-bit lanes.
            const __m128i zero = _mm_setzero_si128();
            const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0));
            const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top, bottom), zero)) == 0xffff) {
                out[x] = 0;
                continue;
            }
            const short wx = short((tx >> 8) & 0xff), wy = short((ty >> 8) & 0xff);
            const __m128i half = _mm_set1_epi16(128);
            const __m128i across = _mm_set_epi16(wx, wx, wx, wx, short(256 - wx), short(256 - wx),
                                                 short(256 - wx), short(256 - wx));
            const __m128i down = _mm_set_epi16(wy, wy, wy, wy, short(256 - wy), short(256 - wy),
                                               short(256 - wy), short(256 - wy));
            __m128i t = _mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), across);
            __m128i b = _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), across);
            t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_si128(t, 8)), half), 8);
            b = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), half), 8);
            __m128i v = _mm_mullo_epi16(_mm_unpacklo_epi64(t, b), down);
            v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), half), 8);
            out[x] = Uint32(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
#else
            const Uint32 p00 = row0[0], p10 = row0[1], p01 = row1[0], p11 = row1[1];
            out[x] = (p00 | p10 | p01 | p11) == 0 ? 0 : Bilinear(p00, p10, p01, p11, tx, ty);
#endif
        }
        general(inTo, to);
    }
}

void Renderer::FillRect(const RectF& rect, Color color) {
    if (!renderer_ || color.a == 0) return;
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_FRect r = ToSdl(rect);
    SDL_RenderFillRectF(renderer_, &r);
    ++stats_.drawCalls;
}

void Renderer::OutlineRect(const RectF& rect, Color color) {
    if (!renderer_ || color.a == 0) return;
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_FRect r = ToSdl(rect);
    SDL_RenderDrawRectF(renderer_, &r);
    ++stats_.drawCalls;
}

SDL_Surface* Renderer::ReadWindow() {
    if (windowCanvas_) {
        SDL_Surface* shown = SDL_GetWindowSurface(window_);
        if (!shown || shown != shownSurface_) return nullptr;
        return SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0);
    }
    if (!renderer_ || !shown_) return nullptr;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, shownW_, shownH_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, shown_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels,
                             out->pitch) != 0) {
        SDL_FreeSurface(out);
        out = nullptr;
    }
    SDL_SetRenderTarget(renderer_, prev);
    ApplyClip();
    return out;
}

SDL_Surface* Renderer::ReadCanvas() {
    if (!renderer_) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, kCanvasWidth, kCanvasHeight, 32,
                                                      SDL_PIXELFORMAT_ABGR8888);
    if (!out) return nullptr;
    if (surface_) {
        SDL_Rect all{0, 0, kCanvasWidth, kCanvasHeight};
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(surface_, &all, out, nullptr);
    } else {
        SDL_Texture* prev = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, target_);
        SDL_Rect savedClip;
        SDL_RenderGetClipRect(renderer_, &savedClip);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, out->pixels,
                                 out->pitch) != 0) {
            log::Error("Reading the frame failed: {}", SDL_GetError());
            SDL_FreeSurface(out);
            out = nullptr;
        }
        SDL_SetRenderTarget(renderer_, prev);
        ApplyClip();
    }
    if (out) {
        // The canvas is opaque; drop whatever alpha the renderer left behind.
        auto* px = static_cast<Uint8*>(out->pixels);
        for (int y = 0; y < out->h; ++y)
            for (int x = 0; x < out->w; ++x) px[y * out->pitch + x * 4 + 3] = 255;
    }
    return out;
}

bool Renderer::SaveScreenshot(const std::string& path) {
    SDL_Surface* s = ReadCanvas();
    if (!s) {
        log::Error("Screenshot failed: no frame");
        return false;
    }
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log::Error("Screenshot failed: {}", SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

void Renderer::OutputSize(int* w, int* h) const {
    *w = kCanvasWidth;
    *h = kCanvasHeight;
    if (!window_ || !renderer_) return;
    if (windowCanvas_)
        SDL_GetWindowSizeInPixels(window_, w, h);
    else
        SDL_GetRendererOutputSize(renderer_, w, h);
}

SDL_Rect Renderer::Viewport() const {
    int ww = kCanvasWidth, wh = kCanvasHeight;
    OutputSize(&ww, &wh);
    float scale = std::min(float(ww) / kCanvasWidth, float(wh) / kCanvasHeight);
    int w = int(std::lround(kCanvasWidth * scale)), h = int(std::lround(kCanvasHeight * scale));
    return SDL_Rect{(ww - w) / 2, (wh - h) / 2, w, h};
}

Vec2f Renderer::ScreenToCanvas(float x, float y) const {
    if (!window_) return {x, y};
    // Window coordinates may differ from output pixels on high-density displays.
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    OutputSize(&outW, &outH);
    float px = x * outW / std::max(1, winW), py = y * outH / std::max(1, winH);
    SDL_Rect vp = Viewport();
    return {(px - vp.x) * kCanvasWidth / std::max(1, vp.w),
            (py - vp.y) * kCanvasHeight / std::max(1, vp.h)};
}

Vec2f Renderer::CanvasToScreen(float x, float y) const {
    if (!window_) return {x, y};
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    OutputSize(&outW, &outH);
    SDL_Rect vp = Viewport();
    float px = vp.x + x * vp.w / kCanvasWidth, py = vp.y + y * vp.h / kCanvasHeight;
    return {px * winW / std::max(1, outW), py * winH / std::max(1, outH)};
}

}  // namespace engine
