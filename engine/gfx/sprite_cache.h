#pragma once
// Sprites are SVG files in the assets directory ("panel" is assets/panel.svg), rasterized at the
// size they are drawn and cached by (name, width, height). A missing or unreadable sprite draws
// a placeholder (magenta and black checks) and logs one line per name.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/gfx/renderer.h"

namespace engine {

// What the SVG file says about itself: its size in user units and, for nine-slice drawing, the
// border widths given by a `data-slice="l t r b"` (or one value for all four) attribute on the
// root element.
struct SpriteInfo {
    float width = 0, height = 0;
    float sliceLeft = 0, sliceTop = 0, sliceRight = 0, sliceBottom = 0;
    bool HasSlice() const {
        return sliceLeft > 0 || sliceTop > 0 || sliceRight > 0 || sliceBottom > 0;
    }
};

class SpriteCache {
public:
    SpriteCache(SDL_Renderer* renderer, RenderStats* stats);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The assets directory: set explicitly, else $NARVO_ASSETS_DIR, else the installed tree's
    // share/narvo/assets (platform::InstalledShareDir), else the first "assets" directory found
    // next to the executable or in one of its parents, else ./assets.
    static void SetAssetsDir(const std::string& dir);
    static std::string AssetsDir();
    // A directory that keeps large rasterized sprites between runs (empty, the default: none),
    // one private file per sprite and size, named by a hash of the drawn document and its
    // size. A file that does not read back whole and well-formed is drawn again.
    static void SetDiskCacheDir(const std::string& dir);

    // The sprite rasterized at w x h pixels (stretched to exactly that size), or null when the
    // sprite is missing (one log line per name).
    // With a `tint` other than white the colour is multiplied into the pixels once (a texture
    // per tint), so drawing it needs no colour modulation.
    SDL_Texture* Get(const std::string& name, int w, int h, Color tint = Color::White());
    // The sprite nine-sliced to w x h pixels (see SpriteInfo), made once and cached like Get.
    // Kept for drawing turned; an unturned nine-sliced image is drawn from SlicedPieces.
    SDL_Texture* GetSliced(const std::string& name, int w, int h, Color tint = Color::White());
    // One piece of a sprite nine-sliced to w x h: `texture` copied 1:1 over `to` (relative to
    // the drawn rect's top left), repeated as tiles of the texture's size where `to` is larger.
    struct SlicePiece {
        SDL_Texture* texture = nullptr;
        SDL_Rect to{0, 0, 0, 0};
    };
    // The pieces that together paint what GetSliced's one texture of w x h holds, each made once
    // and cached like Get: corners at their size, edges and centre stretched only along the axes
    // their pixels change along; along an axis where every pixel line of a piece is the same
    // (a straight edge, a vertical gradient) the piece is a strip at most kSliceTile wide,
    // repeated. A large panel then holds a few narrow strips instead of its whole area. False
    // when the sprite is missing or cannot be drawn.
    static constexpr int kSliceTile = 32;
    bool SlicedPieces(const std::string& name, int w, int h, Color tint,
                      std::vector<SlicePiece>* out);
    // The largest rect (relative to the drawn rect's top left) that the pieces SlicedPieces made
    // for these arguments paint opaque all over; empty when they are not made (nothing is made).
    SDL_Rect SlicedOpaqueRect(const std::string& name, int w, int h, Color tint) const;
    // Size and slice borders, or null when the sprite is missing.
    const SpriteInfo* Info(const std::string& name);
    // True when the sprite is one colour all over at any size (a plain rect filling its
    // canvas, such as a dimmed layer), with that colour in `color`: it is drawn as a filled
    // rect, without a texture the size of the canvas. Found once per sprite.
    bool Uniform(const std::string& name, Color* color);
    SDL_Texture* Placeholder();

    std::size_t TextureCount() const { return textures_.size(); }
    // What this cache holds now, in pixels' bytes (4 a pixel): every texture, the nine-slice
    // pieces among them, and the pixel copies for drawing by hand.
    struct Usage {
        std::size_t textures = 0, textureBytes = 0;
        std::size_t pieces = 0, pieceBytes = 0;
        std::size_t copies = 0, copyBytes = 0;
        // The bytes of the nine-slice pieces of each sliced sprite (by its name).
        std::map<std::string, std::size_t> pieceBytesBySprite;
        // The largest textures: sprite name (with its kind and tint), width, height.
        std::vector<std::tuple<std::string, int, int>> largest;
    };
    Usage CurrentUsage() const;
    // True for a texture of this cache without a single transparent pixel: drawn at full alpha
    // it is copied instead of blended.
    bool IsOpaque(SDL_Texture* texture) const;
    // The largest axis-aligned rect of fully opaque pixels of a texture made by Get or GetSliced
    // (in its pixels; empty when there is none), found once when the texture is made. The
    // drawing pass skips what such a rect covers of the images drawn before it.
    SDL_Rect OpaqueRect(SDL_Texture* texture) const;
    // How far from its centre a texture made by Get or GetSliced paints (the farthest corner of
    // a pixel that is not fully transparent, in its pixels; found once when it is made), or
    // kUnknownReach for other textures.
    static constexpr float kUnknownReach = -1;
    float Reach(SDL_Texture* texture) const;
    // The texture Get or GetSliced made for these arguments, or null when there is none now
    // (nothing is made).
    SDL_Texture* Find(const std::string& name, int w, int h, Color tint, bool sliced) const;
    // The pixels of a texture made by Get (ARGB8888, tint applied), for drawing it by hand: made
    // again from the SVG on first use and kept for the few textures asked for lately. Null for
    // other textures or when rasterizing fails. Valid until the next call or EndFrame. A copy
    // not asked for during a few frames is freed.
    const SDL_Surface* Pixels(SDL_Texture* texture);
    // Ends a drawn frame; `wholeCanvas` when it drew all of the canvas (not a part of it). A
    // texture not drawn in the last whole frame is on screen no more; once it has not been
    // drawn for a while either, it is dropped (made again from the SVG should it come back).
    void EndFrame(bool wholeCanvas = true);
    // Drops every texture the last whole frame did not draw (after a scene change, what only
    // the scene before showed).
    void TrimUnused();
    // Goes up whenever a texture of this cache is destroyed (a new one may get its address).
    std::size_t Generation() const { return generation_; }
    // Goes up whenever a texture of this cache is made or destroyed: what was found out about
    // the made textures (SlicedOpaqueRect, Find) holds while it stays the same.
    std::uint64_t Serial() const { return serial_; }
    // Unique to this cache among every cache made in this process.
    std::uint64_t Id() const { return id_; }

private:
    struct Source {
        bool ok = false;
        std::string svg;
        SpriteInfo info;
        int uniform = -1;  // -1 not looked at yet
        Color uniformColor;
        // Per nine-slice piece (row by row), found once from the sprite at its own size: bit 0
        // when its pixels are the same along x (every column alike), bit 1 along y.
        bool piecesKnown = false;
        std::uint8_t pieceAxes[9] = {};
        // The sprite at its own size (ARGB8888, untinted) that nine-slice pieces and textures
        // are cut from, kept while new sizes are made (an animated panel makes one a frame).
        SDL_Surface* own = nullptr;
        std::size_t ownUsed = 0;
    };
    // Frames an own-size copy stays without being asked for.
    static constexpr std::size_t kOwnSizeFrames = 120;
    void DropOwnSizes(std::size_t olderThan);
    struct SliceGeometry {  // the nine source rects (sprite at its own size) and drawn rects
        int sw = 0, sh = 0;
        SDL_Rect from[9], to[9];
    };
    static SliceGeometry Slices(const SpriteInfo& info, int w, int h);
    // The sprite at its own size in ARGB8888, untinted (kept in its Source: the caller does
    // not free it), or null.
    SDL_Surface* OwnSize(const std::string& name, const SpriteInfo& info);
    // The size of piece `k`'s texture: its drawn size, narrowed to a tile along its same axes.
    static void PieceSize(const SliceGeometry& g, int k, std::uint8_t axes, int* iw, int* ih);
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::size_t lastUsed = 0;
    };
    const Source& Load(const std::string& name);
    SDL_Surface* Rasterize(const std::string& name, int w, int h);
    SDL_Surface* RasterizeSvg(const std::string& name, const std::string& doc, int w, int h);
    SDL_Texture* Keep(const std::tuple<std::string, int, int>& key, SDL_Surface* surface,
                      Color tint);
    // The key for (name, kind, tint, w, h) in a string kept for lookups (no allocation once it
    // has grown), valid until the next lookup.
    std::tuple<std::string, int, int>& SetKey(const std::string& name, const char* kind, Color tint,
                                              int w, int h) const;
    mutable std::tuple<std::string, int, int> scratchKey_;
    std::uint64_t serial_ = 0;
    std::uint64_t id_ = 0;
    void Forget(SDL_Texture* texture);
    struct Origin {
        std::string name;
        int w = 0, h = 0;
        Color tint;
    };
    struct Copy {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;
        std::size_t lastUsed = 0;
    };

    SDL_Renderer* renderer_;
    RenderStats* stats_;
    std::map<std::string, Source> sources_;
    std::map<std::tuple<std::string, int, int>, Entry> textures_;
    struct Shape {  // what a texture's pixels cover, found once when it is made
        SDL_Rect rect{0, 0, 0, 0};
        bool whole = false;
        float reach = kUnknownReach;
    };
    std::unordered_map<SDL_Texture*, Shape> shapes_;
    std::map<SDL_Texture*, Origin> origins_;
    std::vector<Copy> copies_;  // most recently used last
    SDL_Texture* placeholder_ = nullptr;
    std::size_t frame_ = 0;
    std::size_t lastWhole_ = 0;
    std::size_t generation_ = 0;  // the value of frame_ while the last whole frame was drawn
    void Drop(bool (*unused)(std::size_t lastUsed, std::size_t lastWhole, std::size_t frame));
};

// Rewrites an SVG document so that it rasterizes stretched to w x h: the root's width and height
// become w and h, preserveAspectRatio becomes "none", and a viewBox is added when there is none.
// Exposed for tests.
std::string StretchSvg(const std::string& svg, const SpriteInfo& info, int w, int h);
// Reads width, height (or the viewBox) and data-slice from the root element.
SpriteInfo ParseSvgInfo(const std::string& svg);

}  // namespace engine
