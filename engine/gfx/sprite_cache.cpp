#include "engine/gfx/sprite_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/base/private_file.h"
#include "engine/gfx/graphic.h"

namespace engine {
namespace {

std::string g_assetsDir;

std::string FindAssetsDir() {
    if (const char* env = std::getenv("NARVO_ASSETS_DIR"); env && *env) return env;
    namespace fs = std::filesystem;
    std::error_code ec;
    // An installed game keeps its assets beside its executable's tree; only a build directory
    // looks for the source tree's assets above it.
    if (std::string share = platform::InstalledShareDir(); !share.empty())
        return (fs::path(share) / "assets").string();
    if (char* base = SDL_GetBasePath()) {
        fs::path p = base;
        SDL_free(base);
        for (int i = 0; i < 6 && !p.empty(); ++i) {
            if (fs::is_directory(p / "assets", ec)) return (p / "assets").string();
            fs::path parent = p.parent_path();
            if (parent == p) break;
            p = parent;
        }
    }
    return "assets";
}

// The root <svg ...> start tag: [begin, end) of its attributes.
bool RootTag(const std::string& svg, std::size_t& begin, std::size_t& end) {
    std::size_t pos = svg.find("<svg");
    if (pos == std::string::npos) return false;
    begin = pos + 4;
    end = svg.find('>', begin);
    if (end == std::string::npos) return false;
    if (end > begin && svg[end - 1] == '/') --end;
    return true;
}

// The first attribute `name` (a space before it, "=" after it) at or after `pos` and before `end`:
// where its name starts and the quote that opens its value. `close` is the matching quote, or npos
// when the value is not a complete quoted text before `end`.
struct AttributeAt {
    std::size_t name, open, close;
};
std::optional<AttributeAt> FindAttribute(const std::string& svg, std::size_t pos, std::size_t end,
                                         const std::string& name) {
    while ((pos = svg.find(name, pos)) != std::string::npos && pos < end) {
        bool startOk = pos > 0 && std::isspace(static_cast<unsigned char>(svg[pos - 1]));
        std::size_t eq = pos + name.size();
        while (eq < end && std::isspace(static_cast<unsigned char>(svg[eq]))) ++eq;
        if (startOk && eq < end && svg[eq] == '=') {
            std::size_t q = eq + 1;
            while (q < end && std::isspace(static_cast<unsigned char>(svg[q]))) ++q;
            std::size_t close = std::string::npos;
            if (q < end && (svg[q] == '"' || svg[q] == '\'')) {
                close = svg.find(svg[q], q + 1);
                if (close != std::string::npos && close >= end) close = std::string::npos;
            }
            return AttributeAt{pos, q, close};
        }
        pos += name.size();
    }
    return std::nullopt;
}

// The value of attribute `name` inside [begin, end), or empty.
std::string Attribute(const std::string& svg, std::size_t begin, std::size_t end,
                      const std::string& name) {
    auto at = FindAttribute(svg, begin, end, name);
    if (!at || at->close == std::string::npos) return {};
    return svg.substr(at->open + 1, at->close - at->open - 1);
}

// Removes attribute `name` (with its value) from the root tag.
void RemoveAttribute(std::string& svg, const std::string& name) {
    std::size_t begin, end;
    if (!RootTag(svg, begin, end)) return;
    for (auto at = FindAttribute(svg, begin, end, name); at;
         at = FindAttribute(svg, at->name + name.size(), end, name)) {
        if (at->close != std::string::npos) {
            svg.erase(at->name, at->close + 1 - at->name);
            return;
        }
    }
}

std::vector<float> Numbers(const std::string& text) {
    std::vector<float> out;
    std::string t = text;
    for (char& c : t)
        if (c == ',') c = ' ';
    std::istringstream in(t);
    float v;
    while (in >> v) out.push_back(v);
    return out;
}

SDL_Texture* MakePlaceholder(SDL_Renderer* renderer) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool check = ((x / 4) + (y / 4)) % 2 == 0;
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                check ? 0xffff00ffu : 0xff000000u;
        }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

}  // namespace

SpriteInfo ParseSvgInfo(const std::string& svg) {
    SpriteInfo info;
    std::size_t b, e;
    if (!RootTag(svg, b, e)) return info;
    auto w = Numbers(Attribute(svg, b, e, "width"));
    auto h = Numbers(Attribute(svg, b, e, "height"));
    auto vb = Numbers(Attribute(svg, b, e, "viewBox"));
    if (vb.size() == 4) {
        info.width = vb[2];
        info.height = vb[3];
    }
    if (!w.empty()) info.width = w[0];
    if (!h.empty()) info.height = h[0];
    auto slice = Numbers(Attribute(svg, b, e, "data-slice"));
    if (slice.size() == 1) slice = {slice[0], slice[0], slice[0], slice[0]};
    if (slice.size() == 4) {
        info.sliceLeft = slice[0];
        info.sliceTop = slice[1];
        info.sliceRight = slice[2];
        info.sliceBottom = slice[3];
    }
    // A negative or endless size or slice means none: a sprite without a size does not load,
    // and a negative slice would draw pieces of negative size.
    for (float* v : {&info.width, &info.height, &info.sliceLeft, &info.sliceTop, &info.sliceRight,
                     &info.sliceBottom})
        if (!std::isfinite(*v) || *v < 0) *v = 0;
    return info;
}

std::string StretchSvg(const std::string& svg, const SpriteInfo& info, int w, int h) {
    std::string out = svg;
    std::size_t b, e;
    if (!RootTag(out, b, e)) return out;
    bool hasViewBox = !Attribute(out, b, e, "viewBox").empty();
    RemoveAttribute(out, "width");
    RemoveAttribute(out, "height");
    RemoveAttribute(out, "preserveAspectRatio");
    std::string attrs = " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                        "\" preserveAspectRatio=\"none\"";
    if (!hasViewBox)
        attrs += " viewBox=\"0 0 " + std::to_string(info.width) + " " +
                 std::to_string(info.height) + "\"";
    RootTag(out, b, e);
    out.insert(b, attrs);
    return out;
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, RenderStats* stats)
    : renderer_(renderer), stats_(stats) {}

SpriteCache::~SpriteCache() {
    for (auto& [k, v] : textures_)
        if (v.texture) SDL_DestroyTexture(v.texture);
    if (placeholder_) SDL_DestroyTexture(placeholder_);
    for (const Copy& c : copies_) SDL_FreeSurface(c.surface);
}

void SpriteCache::SetAssetsDir(const std::string& dir) { g_assetsDir = dir; }

std::string SpriteCache::AssetsDir() {
    if (g_assetsDir.empty()) g_assetsDir = FindAssetsDir();
    return g_assetsDir;
}

const SpriteCache::Source& SpriteCache::Load(const std::string& name) {
    auto it = sources_.find(name);
    if (it != sources_.end()) return it->second;
    Source src;
    bool safeName = !name.empty() && name.find("..") == std::string::npos && name[0] != '/';
    if (safeName) {
        std::ifstream in(AssetsDir() + "/" + name + ".svg", std::ios::binary);
        if (in) {
            std::ostringstream ss;
            ss << in.rdbuf();
            src.svg = ss.str();
            src.info = ParseSvgInfo(src.svg);
            src.ok = src.svg.find("<svg") != std::string::npos && src.info.width > 0 &&
                     src.info.height > 0;
        }
    }
    if (!src.ok) log::Warning("Sprite not found: {}", name);
    return sources_.emplace(name, std::move(src)).first->second;
}

const SpriteInfo* SpriteCache::Info(const std::string& name) {
    const Source& s = Load(name);
    return s.ok ? &s.info : nullptr;
}

bool SpriteCache::Uniform(const std::string& name, Color* color) {
    Source& src = const_cast<Source&>(Load(name));
    if (!src.ok) return false;
    if (src.uniform < 0) {
        // At its own size and at a larger one that is not a multiple of it: a pattern finer
        // than a pixel at one size shows at the other.
        const int w = std::clamp(int(std::lround(src.info.width)), 1, 256);
        const int h = std::clamp(int(std::lround(src.info.height)), 1, 256);
        bool same = true;
        Uint32 first = 0;
        bool haveFirst = false;
        for (const auto& [sw, sh] : {std::pair{w, h}, std::pair{3 * w + 1, 3 * h + 1}}) {
            SDL_Surface* raw = same ? Rasterize(name, sw, sh) : nullptr;
            if (!raw) {
                same = false;
                break;
            }
            SDL_Surface* surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
            if (!surface) {
                same = false;
                break;
            }
            for (int y = 0; y < surface->h && same; ++y) {
                const auto* row = reinterpret_cast<const Uint32*>(
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
                for (int x = 0; x < surface->w; ++x) {
                    if (!haveFirst) {
                        first = row[x];
                        haveFirst = true;
                    }
                    if (row[x] != first) {
                        same = false;
                        break;
                    }
                }
            }
            SDL_FreeSurface(surface);
        }
        src.uniform = same && haveFirst ? 1 : 0;
        src.uniformColor =
            Color{std::uint8_t((first >> 16) & 0xff), std::uint8_t((first >> 8) & 0xff),
                  std::uint8_t(first & 0xff), std::uint8_t(first >> 24)};
    }
    if (src.uniform == 1) *color = src.uniformColor;
    return src.uniform == 1;
}

SDL_Texture* SpriteCache::Placeholder() {
    if (!placeholder_) placeholder_ = MakePlaceholder(renderer_);
    return placeholder_;
}

namespace {

std::string g_diskCacheDir;

// Sprites at least this many pixels are kept on disk: smaller ones draw faster than a file reads.
constexpr long long kDiskCachePixels = 256 * 256;
constexpr char kDiskMagic[8] = {'N', 'V', 'S', 'P', 'R', 'T', '1', '\n'};

std::string DiskCachePath(const std::string& doc, int w, int h) {
    DrawHash hash;
    hash.Add(std::string_view(doc));
    char name[96];
    std::snprintf(name, sizeof name, "/%016llx-%zu-%dx%d.px",
                  static_cast<unsigned long long>(hash.Value()), doc.size(), w, h);
    return g_diskCacheDir + name;
}

// The pixels of a cache file: the magic, width and height (4 bytes each, little endian), then
// w x h ARGB8888 pixels. Null unless the file is exactly that for this size.
SDL_Surface* ReadDiskSprite(const std::string& path, int w, int h) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    char head[16];
    if (!in.read(head, sizeof head) || std::memcmp(head, kDiskMagic, 8) != 0) return nullptr;
    auto u32 = [&](int at) {
        return std::uint32_t(std::uint8_t(head[at])) |
               std::uint32_t(std::uint8_t(head[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(head[at + 2])) << 16 |
               std::uint32_t(std::uint8_t(head[at + 3])) << 24;
    };
    if (u32(8) != std::uint32_t(w) || u32(12) != std::uint32_t(h)) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = bool(in.read(static_cast<char*>(s->pixels) + std::ptrdiff_t(y) * s->pitch,
                          std::streamsize(w) * 4));
    if (ok && in.peek() != std::char_traits<char>::eof()) ok = false;  // longer than it says
    if (!ok) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

void WriteDiskSprite(const std::string& path, const SDL_Surface* surface) {
    SDL_Surface* argb =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return;
    std::string bytes(kDiskMagic, 8);
    for (std::uint32_t v : {std::uint32_t(argb->w), std::uint32_t(argb->h)})
        for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xff));
    bytes.reserve(bytes.size() + std::size_t(argb->w) * std::size_t(argb->h) * 4);
    for (int y = 0; y < argb->h; ++y)
        bytes.append(static_cast<const char*>(argb->pixels) + std::ptrdiff_t(y) * argb->pitch,
                     std::size_t(argb->w) * 4);
    SDL_FreeSurface(argb);
    if (!platform::MakeDirs(g_diskCacheDir) || !WritePrivateFile(path, bytes))
        log::Warning("Sprite cache file could not be written in {}", g_diskCacheDir);
}

}  // namespace

void SpriteCache::SetDiskCacheDir(const std::string& dir) { g_diskCacheDir = dir; }

SDL_Surface* SpriteCache::Rasterize(const std::string& name, int w, int h) {
    Source& src = const_cast<Source&>(Load(name));
    if (!src.ok) return nullptr;
    std::string doc = StretchSvg(src.svg, src.info, w, h);
    const bool onDisk = !g_diskCacheDir.empty() && (long long)w * h >= kDiskCachePixels;
    const std::string path = onDisk ? DiskCachePath(doc, w, h) : std::string();
    if (onDisk) {
        if (SDL_Surface* kept = ReadDiskSprite(path, w, h)) {
            if (stats_) ++stats_->spriteDiskLoads;
            return kept;
        }
    }
    SDL_Surface* surface = RasterizeSvg(name, doc, w, h);
    if (surface && onDisk) WriteDiskSprite(path, surface);
    return surface;
}

SDL_Surface* SpriteCache::RasterizeSvg(const std::string& name, const std::string& doc, int w,
                                       int h) {
    SDL_Surface* surface = nullptr;
    if (SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), int(doc.size()))) {
        surface = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
    }
    if (stats_) ++stats_->spriteRasterizations;
    if (!surface) {
        log::Warning("Sprite could not be drawn: {}", name);
        Source& src = const_cast<Source&>(Load(name));
        src.ok = false;
    }
    return surface;
}

namespace {
void ApplyTint(SDL_Surface* surface, Color tint) {
    if (tint == Color::White()) return;
    for (int y = 0; y < surface->h; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const Uint32 p = row[x];
            const Uint32 a = (p >> 24) * tint.a / 255, r = ((p >> 16) & 0xff) * tint.r / 255;
            const Uint32 g = ((p >> 8) & 0xff) * tint.g / 255, b = (p & 0xff) * tint.b / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

// The largest rect of pixels with alpha 255: per row, the heights of opaque columns ending
// there, and the largest rect under that histogram (a stack of rising heights).
SDL_Rect LargestOpaqueRect(const SDL_Surface* surface) {
    SDL_Rect best{0, 0, 0, 0};
    const int w = surface->w;
    std::vector<int> heights(std::size_t(w) + 1, 0);
    std::vector<int> stack;
    stack.reserve(std::size_t(w) + 1);
    long long bestArea = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < w; ++x)
            heights[std::size_t(x)] = (row[x] >> 24) == 0xff ? heights[std::size_t(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= w; ++x) {
            const int hx = heights[std::size_t(x)];  // heights[w] stays 0 and empties the stack
            while (!stack.empty() && heights[std::size_t(stack.back())] >= hx) {
                const int top = heights[std::size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long long area = (long long)top * (x - left);
                if (area > bestArea) {
                    bestArea = area;
                    best = SDL_Rect{left, y - top + 1, x - left, top};
                }
            }
            stack.push_back(x);
        }
    }
    return best;
}

// How far from the surface's centre its pixels that are not fully transparent go: per row, the
// outer corners of its first and last such pixel (0 for a surface without any).
float PaintedReach(const SDL_Surface* surface) {
    const float cx = 0.5f * float(surface->w), cy = 0.5f * float(surface->h);
    float best = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        int first = 0, last = surface->w - 1;
        while (first <= last && (row[first] >> 24) == 0) ++first;
        if (first > last) continue;
        while ((row[last] >> 24) == 0) --last;
        const float dy = std::max(std::fabs(float(y) - cy), std::fabs(float(y + 1) - cy));
        const float dx = std::max(std::fabs(float(first) - cx), std::fabs(float(last + 1) - cx));
        best = std::max(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

std::string TintKey(const std::string& name, const char* kind, Color tint) {
    std::string key = name + kind;
    if (tint != Color::White()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\x1f%02x%02x%02x%02x", tint.r, tint.g, tint.b, tint.a);
        key += hex;
    }
    return key;
}
}  // namespace

SDL_Texture* SpriteCache::Keep(std::tuple<std::string, int, int> key, SDL_Surface* surface,
                               Color tint) {
    if (!surface) return nullptr;
    // In the canvas's own format, so drawing blends without converting every pixel.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = converted;
        if (!surface) return nullptr;
    }
    ApplyTint(surface, tint);
    const SDL_Rect cover = LargestOpaqueRect(surface);
    const bool whole = cover.w == surface->w && cover.h == surface->h;
    const float reach = PaintedReach(surface);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    shapes_[texture] =
        Shape{cover.w > 0 && cover.h > 0 ? cover : SDL_Rect{0, 0, 0, 0}, whole, reach};
    textures_[std::move(key)] = Entry{texture, frame_};
    return texture;
}

SDL_Texture* SpriteCache::Get(const std::string& name, int w, int h, Color tint) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    auto key = std::make_tuple(TintKey(name, "", tint), w, h);
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    SDL_Texture* texture = Keep(std::move(key), Rasterize(name, w, h), tint);
    if (texture) origins_[texture] = Origin{name, w, h, tint};
    return texture;
}

bool SpriteCache::IsOpaque(SDL_Texture* texture) const {
    auto it = shapes_.find(texture);
    return it != shapes_.end() && it->second.whole;
}

SDL_Rect SpriteCache::OpaqueRect(SDL_Texture* texture) const {
    auto it = shapes_.find(texture);
    return it == shapes_.end() ? SDL_Rect{0, 0, 0, 0} : it->second.rect;
}

float SpriteCache::Reach(SDL_Texture* texture) const {
    auto it = shapes_.find(texture);
    return it == shapes_.end() ? kUnknownReach : it->second.reach;
}

SDL_Texture* SpriteCache::Find(const std::string& name, int w, int h, Color tint,
                               bool sliced) const {
    auto it =
        textures_.find(std::make_tuple(TintKey(name, sliced ? "\x1fsliced" : "", tint), w, h));
    return it == textures_.end() ? nullptr : it->second.texture;
}

const SDL_Surface* SpriteCache::Pixels(SDL_Texture* texture) {
    for (std::size_t i = 0; i < copies_.size(); ++i)
        if (copies_[i].texture == texture) {
            std::rotate(copies_.begin() + std::ptrdiff_t(i),
                        copies_.begin() + std::ptrdiff_t(i) + 1, copies_.end());
            copies_.back().lastUsed = frame_;
            return copies_.back().surface;
        }
    auto it = origins_.find(texture);
    if (it == origins_.end()) return nullptr;
    const Origin& o = it->second;
    SDL_Surface* raw = Rasterize(o.name, o.w, o.h);
    if (!raw) return nullptr;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!surface) return nullptr;
    ApplyTint(surface, o.tint);
    constexpr std::size_t kMaxCopies = 4;
    if (copies_.size() >= kMaxCopies) {
        SDL_FreeSurface(copies_.front().surface);
        copies_.erase(copies_.begin());
    }
    copies_.push_back(Copy{texture, surface, frame_});
    return surface;
}

void SpriteCache::Forget(SDL_Texture* texture) {
    ++generation_;
    shapes_.erase(texture);
    origins_.erase(texture);
    for (auto it = copies_.begin(); it != copies_.end(); ++it)
        if (it->texture == texture) {
            SDL_FreeSurface(it->surface);
            copies_.erase(it);
            break;
        }
}

SDL_Texture* SpriteCache::GetSliced(const std::string& name, int w, int h, Color tint) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    auto key = std::make_tuple(TintKey(name, "\x1fsliced", tint), w, h);
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    const SpriteInfo* info = Info(name);
    if (!info) return nullptr;
    const int sw = std::max(1, int(std::lround(info->width))),
              sh = std::max(1, int(std::lround(info->height)));
    SDL_Surface* raw = Rasterize(name, sw, sh);
    if (!raw) return nullptr;
    SDL_Surface* source = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    SDL_Surface* out =
        source ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (!out) {
        if (source) SDL_FreeSurface(source);
        return nullptr;
    }
    SDL_FillRect(out, nullptr, 0);
    // Corners keep their size (shrunk evenly when the rect is smaller than two borders), edges
    // and centre stretch, smoothly: the result is drawn 1:1 from then on.
    const int sl = std::clamp(int(info->sliceLeft), 0, sw),
              sr = std::clamp(int(info->sliceRight), 0, sw - sl);
    const int st = std::clamp(int(info->sliceTop), 0, sh),
              sb = std::clamp(int(info->sliceBottom), 0, sh - st);
    const float scale = std::min(
        {1.f, float(w) / float(std::max(1, sl + sr)), float(h) / float(std::max(1, st + sb))});
    const int dl = int(std::lround(sl * scale)), dr = int(std::lround(sr * scale));
    const int dt = int(std::lround(st * scale)), db = int(std::lround(sb * scale));
    const int us[4] = {0, sl, sw - sr, sw}, vs[4] = {0, st, sh - sb, sh};
    const int xs[4] = {0, dl, w - dr, w}, ys[4] = {0, dt, h - db, h};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SDL_Rect from{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
            SDL_Rect to{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
            if (SDL_SoftStretchLinear(source, &from, out, &to) != 0)
                SDL_SoftStretch(source, &from, out, &to);
        }
    SDL_FreeSurface(source);
    return Keep(std::move(key), out, tint);
}

void SpriteCache::Drop(bool (*unused)(std::size_t, std::size_t, std::size_t)) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (unused(it->second.lastUsed, lastWhole_, frame_)) {
            Forget(it->second.texture);
            SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteCache::EndFrame(bool wholeCanvas) {
    if (wholeCanvas) lastWhole_ = frame_;
    ++frame_;
    // Pixel copies for drawing by hand are kept while they are drawn.
    constexpr std::size_t kCopyFrames = 30;
    while (!copies_.empty() && frame_ - copies_.front().lastUsed > kCopyFrames) {
        SDL_FreeSurface(copies_.front().surface);
        copies_.erase(copies_.begin());
    }
    // Sizes that animate (a growing bar) and images shown for a while leave textures behind:
    // those off screen and not drawn for a while go.
    if (frame_ % 60 != 0) return;
    Drop([](std::size_t lastUsed, std::size_t lastWhole, std::size_t frame) {
        constexpr std::size_t kAgeFrames = 120;
        return lastUsed < lastWhole && frame - lastUsed > kAgeFrames;
    });
}

void SpriteCache::TrimUnused() {
    Drop([](std::size_t lastUsed, std::size_t lastWhole, std::size_t) {
        return lastUsed < lastWhole;
    });
}

}  // namespace engine
