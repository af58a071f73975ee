/*
 * Turns SVG files from the assets folder into SDL textures, one per name and pixel size. A request
 * looks for a finished texture, then for the parsed source, and reads the disk only when neither
 * exists; the source is then rewritten to the wanted size, rasterized and uploaded. The text
 * helpers search the root tag as plain text, without an XML parser. Failures are remembered per
 * name. EndFrame has to run once per frame, because its counter decides which textures are old
 * enough to drop.
 */
#include "engine/sprite_cache.h"

#include <SDL_image.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

std::string g_assetsDir;

// Tries the environment variable, then the executable's folder and its parents, then the working
// directory. SDL's base path ends in a separator, so the first parent step just strips it:
// /game/build/bin/ is followed by /game/build/bin, then /game/build.
std::string FindAssetsDir() {
    if (const char* env = std::getenv("NARVO_ASSETS_DIR"); env && *env) return env;
    namespace fs = std::filesystem;
    std::error_code ec;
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
    // Keeps the slash of a self-closing tag out of the range, so it isn't taken for attribute
    // text.
    if (end > begin && svg[end - 1] == '/') --end;
    return true;
}

// The value of attribute `name` inside [begin, end), or empty.
std::string Attribute(const std::string& svg, std::size_t begin, std::size_t end, const std::string& name) {
    std::size_t pos = begin;
    while (true) {
        pos = svg.find(name, pos);
        if (pos == std::string::npos || pos >= end) return {};
        // Whole names only: a search for width skips stroke-width, where the match follows a
        // hyphen instead of whitespace.
        bool startOk = pos > 0 && std::isspace(static_cast<unsigned char>(svg[pos - 1]));
        std::size_t eq = pos + name.size();
        while (eq < end && std::isspace(static_cast<unsigned char>(svg[eq]))) ++eq;
        if (startOk && eq < end && svg[eq] == '=') {
            std::size_t q = eq + 1;
            while (q < end && std::isspace(static_cast<unsigned char>(svg[q]))) ++q;
            if (q < end && (svg[q] == '"' || svg[q] == '\'')) {
                std::size_t close = svg.find(svg[q], q + 1);
                if (close != std::string::npos && close < end) return svg.substr(q + 1, close - q - 1);
            }
            return {};
        }
        pos += name.size();
    }
}

// Removes attribute `name` (with its value) from the root tag.
void RemoveAttribute(std::string& svg, const std::string& name) {
    std::size_t begin, end;
    if (!RootTag(svg, begin, end)) return;
    std::size_t pos = begin;
    while ((pos = svg.find(name, pos)) != std::string::npos && pos < end) {
        bool startOk = std::isspace(static_cast<unsigned char>(svg[pos - 1]));
        std::size_t eq = pos + name.size();
        while (eq < end && std::isspace(static_cast<unsigned char>(svg[eq]))) ++eq;
        if (startOk && eq < end && svg[eq] == '=') {
            std::size_t q = eq + 1;
            while (q < end && std::isspace(static_cast<unsigned char>(svg[q]))) ++q;
            if (q < end && (svg[q] == '"' || svg[q] == '\'')) {
                std::size_t close = svg.find(svg[q], q + 1);
                if (close != std::string::npos && close < end) {
                    svg.erase(pos, close + 1 - pos);
                    return;
                }
            }
        }
        pos += name.size();
    }
}

// Commas and whitespace both separate, so "0,0,64,32" and "0 0 64 32" give the same four values;
// reading stops at the first token that isn't a number.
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
            // Cells of 4 by 4 pixels: (5,2) gives 1+0, odd, so black; (5,6) gives 1+1, even, so
            // magenta.
            bool check = ((x / 4) + (y / 4)) % 2 == 0;
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = check ? 0xffff00ffu : 0xff000000u;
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
    // The viewBox gives the size first; width and height then override it one by one, so
    // width="100" with viewBox "0 0 64 32" and no height ends up 100 by 32.
    if (vb.size() == 4) {
        info.width = vb[2];
        info.height = vb[3];
    }
    if (!w.empty()) info.width = w[0];
    if (!h.empty()) info.height = h[0];
    auto slice = Numbers(Attribute(svg, b, e, "data-slice"));
    // One number stands for all four borders; otherwise four are needed, and other counts are
    // ignored.
    if (slice.size() == 1) slice = {slice[0], slice[0], slice[0], slice[0]};
    if (slice.size() == 4) {
        info.sliceLeft = slice[0];
        info.sliceTop = slice[1];
        info.sliceRight = slice[2];
        info.sliceBottom = slice[3];
    }
    return info;
}

// Rewrites the root tag so the drawing fills w by h without keeping its proportions: a 64 by 32
// sprite at 128 by 128 is scaled 2 times across and 4 times down.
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
    // Without a viewBox the new size would enlarge the canvas but not the drawing, so the original
    // size becomes the coordinate system.
    if (!hasViewBox)
        attrs += " viewBox=\"0 0 " + std::to_string(info.width) + " " + std::to_string(info.height) + "\"";
    RootTag(out, b, e);
    out.insert(b, attrs);
    return out;
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, RenderStats* stats) : renderer_(renderer), stats_(stats) {}

// SDL frees a renderer's textures along with it, so the cache must be destroyed before the
// renderer.
SpriteCache::~SpriteCache() {
    for (auto& [k, v] : textures_)
        if (v.texture) SDL_DestroyTexture(v.texture);
    if (placeholder_) SDL_DestroyTexture(placeholder_);
}

void SpriteCache::SetAssetsDir(const std::string& dir) { g_assetsDir = dir; }

std::string SpriteCache::AssetsDir() {
    if (g_assetsDir.empty()) g_assetsDir = FindAssetsDir();
    return g_assetsDir;
}

// Failed names are stored too, so the warning and the file access happen once per name. Names that
// are empty, contain two dots in a row or start with a slash are refused before a path is built.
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
            src.ok = src.svg.find("<svg") != std::string::npos && src.info.width > 0 && src.info.height > 0;
        }
    }
    if (!src.ok) log::Warning("Sprite not found: {}", name);
    return sources_.emplace(name, std::move(src)).first->second;
}

const SpriteInfo* SpriteCache::Info(const std::string& name) {
    const Source& s = Load(name);
    return s.ok ? &s.info : nullptr;
}

SDL_Texture* SpriteCache::Placeholder() {
    if (!placeholder_) placeholder_ = MakePlaceholder(renderer_);
    return placeholder_;
}

SDL_Texture* SpriteCache::Get(const std::string& name, int w, int h) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
    auto key = std::make_tuple(name, w, h);
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    // The cast is needed because a failed draw below clears ok, after which Info and new sizes of
    // this sprite return null without another try.
    Source& src = const_cast<Source&>(Load(name));
    if (!src.ok) return nullptr;
    std::string doc = StretchSvg(src.svg, src.info, w, h);
    SDL_Texture* texture = nullptr;
    // The stream reads doc's memory in place, so doc must outlive it; the loader leaves closing to
    // the caller.
    if (SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), int(doc.size()))) {
        SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        if (surface) {
            texture = SDL_CreateTextureFromSurface(renderer_, surface);
            SDL_FreeSurface(surface);
            if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        }
    }
    if (stats_) ++stats_->spriteRasterizations;
    if (!texture) {
        log::Warning("Sprite could not be drawn: {}", name);
        src.ok = false;
        return nullptr;
    }
    textures_[key] = Entry{texture, frame_};
    return texture;
}

void SpriteCache::EndFrame() {
    ++frame_;
    // Sizes that animate (a growing bar) leave textures behind; drop those unused for a while
    // once there are many.
    if (textures_.size() < 256 || frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A texture last used at frame 479 goes at frame 600 (121 frames), one used at 480 stays.
        // Callers should therefore ask Get again rather than hold the pointer.
        if (frame_ - it->second.lastUsed > 120) {
            SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
