#include "engine/gfx/sprite_cache.h"

#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
// Marks the cache keys of nine-slice pieces (after the sprite's name, before the piece's index).
constexpr char kPieceMark[] = "\x1fpiece";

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
    : renderer_(renderer), stats_(stats) {
    static std::uint64_t made = 0;  // caches are made on the main thread
    id_ = ++made;
}

SpriteCache::~SpriteCache() {
    for (auto& [k, v] : textures_)
        if (v.texture) SDL_DestroyTexture(v.texture);
    if (placeholder_) SDL_DestroyTexture(placeholder_);
    for (const Copy& c : copies_) SDL_FreeSurface(c.surface);
    for (auto& [name, src] : sources_)
        if (src.own) SDL_FreeSurface(src.own);
}

void SpriteCache::DropOwnSizes(std::size_t olderThan) {
    for (auto& [name, src] : sources_)
        if (src.own && frame_ - src.ownUsed >= olderThan) {
            SDL_FreeSurface(src.own);
            src.own = nullptr;
        }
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

// The cache key's name part: the sprite, its kind and (other than white) its tint, written into
// `out` so that a lookup reuses one string's storage.
void TintKeyInto(std::string* out, const std::string& name, const char* kind, Color tint) {
    out->assign(name);
    out->append(kind);
    if (tint != Color::White()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\x1f%02x%02x%02x%02x", tint.r, tint.g, tint.b, tint.a);
        out->append(hex);
    }
}
void PieceKeyInto(std::tuple<std::string, int, int>* key, const std::string& name, int k,
                  Color tint, int w, int h) {
    TintKeyInto(&std::get<0>(*key), name, kPieceMark, tint);
    std::get<0>(*key).push_back(char('0' + k));
    std::get<1>(*key) = w;
    std::get<2>(*key) = h;
}
}  // namespace

std::tuple<std::string, int, int>& SpriteCache::SetKey(const std::string& name, const char* kind,
                                                       Color tint, int w, int h) const {
    TintKeyInto(&std::get<0>(scratchKey_), name, kind, tint);
    std::get<1>(scratchKey_) = w;
    std::get<2>(scratchKey_) = h;
    return scratchKey_;
}

SDL_Texture* SpriteCache::Keep(const std::tuple<std::string, int, int>& key, SDL_Surface* surface,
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
    textures_[key] = Entry{texture, frame_};
    ++serial_;
    return texture;
}

SDL_Texture* SpriteCache::Get(const std::string& name, int w, int h, Color tint) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    auto& key = SetKey(name, "", tint, w, h);
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    SDL_Texture* texture = Keep(key, Rasterize(name, w, h), tint);
    if (texture) origins_[texture] = Origin{name, w, h, tint};
    return texture;
}

SpriteCache::Usage SpriteCache::CurrentUsage() const {
    Usage u;
    for (const auto& [key, entry] : textures_) {
        int w = 0, h = 0;
        SDL_QueryTexture(entry.texture, nullptr, nullptr, &w, &h);
        const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
        ++u.textures;
        u.textureBytes += bytes;
        if (const std::size_t mark = std::get<0>(key).find(kPieceMark); mark != std::string::npos) {
            ++u.pieces;
            u.pieceBytes += bytes;
            u.pieceBytesBySprite[std::get<0>(key).substr(0, mark)] += bytes;
        }
    }
    for (const auto& [key, entry] : textures_) {
        int w = 0, h = 0;
        SDL_QueryTexture(entry.texture, nullptr, nullptr, &w, &h);
        u.largest.emplace_back(std::get<0>(key), w, h);
    }
    std::sort(u.largest.begin(), u.largest.end(), [](const auto& a, const auto& b) {
        return (long long)std::get<1>(a) * std::get<2>(a) >
               (long long)std::get<1>(b) * std::get<2>(b);
    });
    constexpr std::size_t kLargest = 12;
    if (u.largest.size() > kLargest) u.largest.resize(kLargest);
    for (auto& [name, w, h] : u.largest)
        for (char& ch : name)
            if (ch == '\x1f') ch = ' ';
    for (const Copy& c : copies_) {
        ++u.copies;
        u.copyBytes += std::size_t(c.surface->h) * std::size_t(c.surface->pitch);
    }
    return u;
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
    auto it = textures_.find(SetKey(name, sliced ? "\x1fsliced" : "", tint, w, h));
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
    ++serial_;
    shapes_.erase(texture);
    origins_.erase(texture);
    for (auto it = copies_.begin(); it != copies_.end(); ++it)
        if (it->texture == texture) {
            SDL_FreeSurface(it->surface);
            copies_.erase(it);
            break;
        }
}

SpriteCache::SliceGeometry SpriteCache::Slices(const SpriteInfo& info, int w, int h) {
    SliceGeometry g;
    const int sw = std::max(1, int(std::lround(info.width))),
              sh = std::max(1, int(std::lround(info.height)));
    g.sw = sw;
    g.sh = sh;
    // Corners keep their size (shrunk evenly when the rect is smaller than two borders), edges
    // and centre stretch, smoothly.
    const int sl = std::clamp(int(info.sliceLeft), 0, sw),
              sr = std::clamp(int(info.sliceRight), 0, sw - sl);
    const int st = std::clamp(int(info.sliceTop), 0, sh),
              sb = std::clamp(int(info.sliceBottom), 0, sh - st);
    const float scale = std::min(
        {1.f, float(w) / float(std::max(1, sl + sr)), float(h) / float(std::max(1, st + sb))});
    const int dl = int(std::lround(sl * scale)), dr = int(std::lround(sr * scale));
    const int dt = int(std::lround(st * scale)), db = int(std::lround(sb * scale));
    const int us[4] = {0, sl, sw - sr, sw}, vs[4] = {0, st, sh - sb, sh};
    const int xs[4] = {0, dl, w - dr, w}, ys[4] = {0, dt, h - db, h};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            g.from[j * 3 + i] = SDL_Rect{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
            g.to[j * 3 + i] = SDL_Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
        }
    return g;
}

SDL_Surface* SpriteCache::OwnSize(const std::string& name, const SpriteInfo& info) {
    Source& src = sources_.find(name)->second;
    if (!src.own) {
        SDL_Surface* raw = Rasterize(name, std::max(1, int(std::lround(info.width))),
                                     std::max(1, int(std::lround(info.height))));
        if (!raw) return nullptr;
        src.own = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
    }
    src.ownUsed = frame_;
    return src.own;
}

namespace {
// A piece is stretched from `from` to `to` smoothly, as one texture of the whole sprite would be.
void StretchPiece(SDL_Surface* source, SDL_Rect from, SDL_Surface* out, SDL_Rect to) {
    if (SDL_SoftStretchLinear(source, &from, out, &to) != 0)
        SDL_SoftStretch(source, &from, out, &to);
}

const Uint32* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
}

// Bit 0 when every column of `r` in `s` is the same, bit 1 when every row is.
std::uint8_t SameAxes(const SDL_Surface* s, const SDL_Rect& r) {
    bool columns = true, rows = true;
    for (int y = r.y; y < r.y + r.h && columns; ++y) {
        const Uint32* row = Row(s, y);
        for (int x = r.x + 1; x < r.x + r.w && columns; ++x) columns = row[x] == row[r.x];
    }
    const Uint32* first = Row(s, r.y);
    for (int y = r.y + 1; y < r.y + r.h && rows; ++y)
        rows = std::memcmp(Row(s, y) + r.x, first + r.x, std::size_t(r.w) * 4) == 0;
    return std::uint8_t((columns ? 1 : 0) | (rows ? 2 : 0));
}

}  // namespace

void SpriteCache::PieceSize(const SliceGeometry& g, int k, std::uint8_t axes, int* iw, int* ih) {
    const SDL_Rect& to = g.to[k];
    // Along an axis where its pixels stay the same, a piece that is one colour all over is one
    // full row repeated down; otherwise a strip of at most a tile repeated along that axis.
    if ((axes & 3) == 3) {
        *iw = to.w;
        *ih = std::min(to.h, kSliceTile);
        return;
    }
    *iw = (axes & 1) ? std::min(to.w, kSliceTile) : to.w;
    *ih = (axes & 2) ? std::min(to.h, kSliceTile) : to.h;
}

SDL_Texture* SpriteCache::GetSliced(const std::string& name, int w, int h, Color tint) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    auto& key = SetKey(name, "\x1fsliced", tint, w, h);
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    const SpriteInfo* info = Info(name);
    if (!info) return nullptr;
    SDL_Surface* source = OwnSize(name, *info);
    SDL_Surface* out =
        source ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    const SliceGeometry g = Slices(*info, w, h);
    for (int k = 0; k < 9; ++k) {
        const SDL_Rect &from = g.from[k], &to = g.to[k];
        if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
        StretchPiece(source, from, out, to);
    }
    return Keep(key, out, tint);
}

bool SpriteCache::SlicedPieces(const std::string& name, int w, int h, Color tint,
                               std::vector<SlicePiece>* out) {
    out->clear();
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
    const SpriteInfo* info = Info(name);
    if (!info) return false;
    Source& src = sources_.find(name)->second;
    const SliceGeometry g = Slices(*info, w, h);
    SDL_Surface* source = nullptr;  // the sprite at its own size, asked for when a piece is missing
    auto ownSize = [&] {
        if (!source) source = OwnSize(name, *info);
        return source;
    };
    if (!src.piecesKnown) {
        if (!ownSize()) return false;
        for (int k = 0; k < 9; ++k)
            src.pieceAxes[k] = g.from[k].w > 0 && g.from[k].h > 0 ? SameAxes(source, g.from[k]) : 0;
        src.piecesKnown = true;
    }
    bool ok = true;
    for (int k = 0; k < 9 && ok; ++k) {
        const SDL_Rect &from = g.from[k], &to = g.to[k];
        if (from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) continue;
        int iw = 0, ih = 0;
        PieceSize(g, k, src.pieceAxes[k], &iw, &ih);
        auto& key = scratchKey_;
        PieceKeyInto(&key, name, k, tint, iw, ih);
        SDL_Texture* texture = nullptr;
        if (auto it = textures_.find(key); it != textures_.end()) {
            it->second.lastUsed = frame_;
            texture = it->second.texture;
        } else if (ownSize()) {
            // Stretched along its changing axes exactly as the whole would be (the same source
            // rows or columns to the same drawn ones); along its same axes any width shows the
            // same pixel lines.
            const int fullW = (src.pieceAxes[k] & 1) ? iw : to.w;
            const int fullH = (src.pieceAxes[k] & 2) ? ih : to.h;
            SDL_Surface* piece =
                SDL_CreateRGBSurfaceWithFormat(0, fullW, fullH, 32, SDL_PIXELFORMAT_ARGB8888);
            if (piece) {
                StretchPiece(source, from, piece, SDL_Rect{0, 0, fullW, fullH});
                texture = Keep(key, piece, tint);
            }
        }
        if (!texture) ok = false;
        out->push_back(SlicePiece{texture, to});
    }
    if (!ok) out->clear();
    return ok;
}

SDL_Rect SpriteCache::SlicedOpaqueRect(const std::string& name, int w, int h, Color tint) const {
    const SDL_Rect none{0, 0, 0, 0};
    auto s = sources_.find(name);
    if (s == sources_.end() || !s->second.ok || !s->second.piecesKnown) return none;
    const Source& src = s->second;
    const SliceGeometry g = Slices(src.info, w, h);
    // Per piece: the largest opaque rect of its texture, over the whole piece along the axes
    // it repeats along (every tile is alike).
    SDL_Rect opaque[9];
    for (int k = 0; k < 9; ++k) {
        opaque[k] = none;
        const SDL_Rect& to = g.to[k];
        if (g.from[k].w <= 0 || g.from[k].h <= 0 || to.w <= 0 || to.h <= 0) continue;
        int iw = 0, ih = 0;
        PieceSize(g, k, src.pieceAxes[k], &iw, &ih);
        PieceKeyInto(&scratchKey_, name, k, tint, iw, ih);
        auto it = textures_.find(scratchKey_);
        if (it == textures_.end()) return none;  // not made yet: nothing is known about its pixels
        SDL_Texture* t = it->second.texture;
        SDL_Rect o = OpaqueRect(t);
        if (o.w <= 0 || o.h <= 0) continue;
        if (iw < to.w) {
            if (o.w < iw) continue;  // tiles with gaps between their opaque parts
            o.w = to.w;
        }
        if (ih < to.h) {
            if (o.h < ih) continue;
            o.h = to.h;
        }
        opaque[k] = SDL_Rect{to.x + o.x, to.y + o.y, o.w, o.h};
    }
    // The centre, grown into the edge pieces beside it where they are opaque next to it, across
    // its whole length: sideways (left and right edges) or up and down (top and bottom edges).
    const SDL_Rect& mid = g.to[4];
    const SDL_Rect& c = opaque[4];
    if (c.w != mid.w || c.h != mid.h) return c;  // a centre with gaps: its own rect
    auto band = [&](int k, bool sideways) {
        const SDL_Rect& o = opaque[k];
        const SDL_Rect& to = g.to[k];
        if (o.w <= 0 || o.h <= 0) return 0;
        if (sideways)
            return o.y == to.y && o.h == to.h && (k == 3 ? o.x + o.w == to.x + to.w : o.x == to.x)
                       ? o.w
                       : 0;
        return o.x == to.x && o.w == to.w && (k == 1 ? o.y + o.h == to.y + to.h : o.y == to.y) ? o.h
                                                                                               : 0;
    };
    const int left = band(3, true), right = band(5, true);
    const int top = band(1, false), bottom = band(7, false);
    const SDL_Rect wide{mid.x - left, mid.y, mid.w + left + right, mid.h};
    const SDL_Rect tall{mid.x, mid.y - top, mid.w, mid.h + top + bottom};
    return (long long)wide.w * wide.h >= (long long)tall.w * tall.h ? wide : tall;
}

void SpriteCache::Drop(bool (*unused)(std::size_t, std::size_t, std::size_t)) {
    bool dropped = false;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (unused(it->second.lastUsed, lastWhole_, frame_)) {
            Forget(it->second.texture);
            SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
#if defined(__GLIBC__)
    // Small textures live in the heap among other blocks: their pages go back too (large ones
    // have mappings of their own, unmapped when freed).
    if (dropped) malloc_trim(0);
#endif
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
    // those off screen and not drawn for a while go. Frames drawn in parts say nothing of what
    // is off screen, and a scene may draw nothing whole for minutes: a texture not drawn for
    // ten seconds goes in any case (one still on screen is made again when a part over it is
    // drawn, with the same pixels).
    if (frame_ % 60 != 0) return;
    DropOwnSizes(kOwnSizeFrames);
    Drop([](std::size_t lastUsed, std::size_t lastWhole, std::size_t frame) {
        constexpr std::size_t kAgeFrames = 120;
        constexpr std::size_t kStaleFrames = 600;
        const std::size_t age = frame - lastUsed;
        return age > kAgeFrames && (lastUsed < lastWhole || age > kStaleFrames);
    });
}

void SpriteCache::TrimUnused() {
    DropOwnSizes(0);
    Drop([](std::size_t lastUsed, std::size_t lastWhole, std::size_t) {
        return lastUsed < lastWhole;
    });
}

}  // namespace engine
