#pragma once
// Image: a sprite (plain, nine-sliced or filled), a decoded picture, or a plain rect.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/gfx/graphic.h"

namespace engine {

struct SpriteInfo;

class Picture;

class Image : public Graphic {
    NARVO_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Filled };

    std::string sprite;  // asset name; empty draws a plain rect in `color`
    Type type = Type::Simple;
    float fillAmount = 1.0f;  // Filled: the left part shown, 0..1
    bool preserveAspect = false;

    // A decoded picture (see picture.h) shown instead of the sprite, drawn like a simple or
    // filled sprite with `color` and the node's alpha; null goes back to the sprite.
    void SetPicture(std::shared_ptr<Picture> picture) { picture_ = std::move(picture); }
    const std::shared_ptr<Picture>& GetPicture() const { return picture_; }

    void Draw(Renderer& renderer, const RectF& rect, float degrees, Vec2f pivot,
              float alpha) override;
    void HashDrawState(DrawHash& hash) const override;
    bool DrawsInsideRect() const override { return true; }
    RectF OpaqueArea(const RectF& rect, float alpha) const override;
    float Reach(const RectF& rect) const override;

private:
    // The sprite texture drawn into `rect` when it is made already (null otherwise: nothing is
    // made here), and where it goes (`dst`).
    SDL_Texture* MadeTexture(const RectF& rect, RectF* dst) const;
    // Where a sprite of one colour is filled, unrotated into `rect`.
    RectF UniformArea(const RectF& rect, const SpriteInfo& info) const;
    // An unturned nine-sliced sprite, drawn from its cached pieces; false when they cannot be
    // made (drawn the other way then).
    bool DrawSlicedPieces(Renderer& renderer, const RectF& dst, Color own, float alpha);
    void DrawTexture(Renderer& renderer, SDL_Texture* texture, RectF dst, float degrees,
                     Vec2f pivot, Color tint);
    std::shared_ptr<Picture> picture_;
    // What OpaqueArea found last, kept while the sprite, its colour, kind, the rect's size and
    // the sprite cache's textures stay the same: `area` is relative to where the texture is
    // copied (the drawn rect at whole pixels), or the one colour's fill (`uniform`).
    struct OpaqueMemo {
        std::uint64_t cache = 0, serial = 0;
        std::string sprite;
        Color own;
        Type type = Type::Simple;
        bool preserveAspect = false;
        float w = -1, h = -1;
        bool uniform = false;
        float infoW = 0, infoH = 0;
        SDL_Rect area{0, 0, 0, 0};
    };
    mutable OpaqueMemo opaqueMemo_;
    RectF OpaqueAreaFound(const RectF& rect, Color own) const;
};

}  // namespace engine
