#include "engine/gfx/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx/picture.h"
#include "engine/gfx/sprite_cache.h"

namespace engine {
namespace {

// The part of `rect` a picture of w x h fills: all of it, or (preserveAspect) the largest rect
// of the picture's aspect, centred.
RectF Fitted(const RectF& rect, float w, float h, bool preserveAspect) {
    if (!preserveAspect || w <= 0 || h <= 0) return rect;
    const float s = std::min(rect.w / w, rect.h / h);
    return RectF{rect.x + (rect.w - w * s) / 2, rect.y + (rect.h - h * s) / 2, w * s, h * s};
}

}  // namespace

void Image::Draw(Renderer& r, const RectF& rect, float degrees, Vec2f pivot, float alpha) {
    Color tint = (color * stateTint).WithAlpha(alpha);
    if (tint.a == 0 || rect.w <= 0 || rect.h <= 0) return;
    SpriteCache& cache = r.Sprites();
    if (picture_) {
        SDL_Texture* t = picture_->Texture(r);
        const RectF dst =
            Fitted(rect, float(picture_->Width()), float(picture_->Height()), preserveAspect);
        pivot.x -= dst.x - rect.x;
        pivot.y -= dst.y - rect.y;
        if (t)
            DrawTexture(r, t, dst, degrees, pivot, tint);
        else
            r.Draw(cache.Placeholder(), nullptr, dst, Color::White().WithAlpha(alpha), degrees,
                   pivot);
        return;
    }
    if (sprite.empty()) {
        r.FillRect(rect, tint);
        return;
    }
    const SpriteInfo* info = cache.Info(sprite);
    if (!info) {
        r.Draw(cache.Placeholder(), nullptr, rect, Color::White().WithAlpha(alpha), degrees, pivot);
        return;
    }
    Color plain;
    if (std::fabs(degrees) < 0.01f && cache.Uniform(sprite, &plain)) {
        // One colour all over: the rect its texture would cover, filled.
        const RectF area = UniformArea(rect, *info);
        if (area.w > 0) r.FillRect(area, (plain * (color * stateTint)).WithAlpha(alpha));
        return;
    }
    const RectF dst = Fitted(rect, info->width, info->height, preserveAspect);
    pivot.x -= dst.x - rect.x;
    pivot.y -= dst.y - rect.y;
    // The image's own colour goes into its texture; only the node's (group) alpha is applied
    // when drawing, so a fade costs no new texture.
    const Color own = color * stateTint;
    const bool sliced = type == Type::Sliced && info->HasSlice();
    if (sliced && std::fabs(degrees) < 0.01f && DrawSlicedPieces(r, dst, own, alpha)) return;
    SDL_Texture* t = sliced ? cache.GetSliced(sprite, Px(dst.w), Px(dst.h), own)
                            : cache.Get(sprite, Px(dst.w), Px(dst.h), own);
    if (!t) {
        r.Draw(cache.Placeholder(), nullptr, dst, Color::White().WithAlpha(alpha), degrees, pivot);
        return;
    }
    DrawTexture(r, t, dst, degrees, pivot, Color::White().WithAlpha(alpha));
}

bool Image::DrawSlicedPieces(Renderer& r, const RectF& dst, Color own, float alpha) {
    static std::vector<SpriteCache::SlicePiece> pieces;  // drawing is on the main thread only
    if (!r.Sprites().SlicedPieces(sprite, Px(dst.w), Px(dst.h), own, &pieces)) return false;
    // At whole pixels, as one texture of the drawn size would be copied (see DrawTexture), each
    // tile 1:1: a clipped part draws the same pixels as the whole.
    const int x0 = int(std::lround(dst.x)), y0 = int(std::lround(dst.y));
    const RectF clip = r.CurrentClip();
    const Color tint = Color::White().WithAlpha(alpha);
    for (const SpriteCache::SlicePiece& p : pieces) {
        int tw = 0, th = 0;
        SDL_QueryTexture(p.texture, nullptr, nullptr, &tw, &th);
        if (tw <= 0 || th <= 0) continue;
        for (int y = p.to.y; y < p.to.y + p.to.h; y += th)
            for (int x = p.to.x; x < p.to.x + p.to.w; x += tw) {
                const SDL_Rect src{0, 0, std::min(tw, p.to.x + p.to.w - x),
                                   std::min(th, p.to.y + p.to.h - y)};
                const RectF to{float(x0 + x), float(y0 + y), float(src.w), float(src.h)};
                if (to.Intersect(clip).Empty()) continue;
                r.Draw(p.texture, &src, to, tint);
            }
    }
    return true;
}

SDL_Texture* Image::MadeTexture(const RectF& rect, RectF* out) const {
    if (picture_ || sprite.empty() || rect.w <= 0 || rect.h <= 0) return nullptr;
    Renderer* r = Renderer::Current();
    if (!r || !r->IsOpen()) return nullptr;
    SpriteCache& cache = r->Sprites();
    const SpriteInfo* info = cache.Info(sprite);
    if (!info) return nullptr;
    const RectF dst = Fitted(rect, info->width, info->height, preserveAspect);
    *out = dst;
    const bool sliced = type == Type::Sliced && info->HasSlice();
    return cache.Find(sprite, Px(dst.w), Px(dst.h), color * stateTint, sliced);
}

RectF Image::UniformArea(const RectF& rect, const SpriteInfo& info) const {
    const RectF dst = Fitted(rect, info.width, info.height, preserveAspect);
    // Where DrawTexture would copy a texture made at this size, and the part a fill shows.
    RectF area{std::round(dst.x), std::round(dst.y), float(Px(dst.w)), float(Px(dst.h))};
    if (type == Type::Filled) area.w = std::round(area.w * std::clamp(fillAmount, 0.f, 1.f));
    return area;
}

RectF Image::OpaqueArea(const RectF& rect, float alpha) const {
    // Sprites only (a picture or a plain rect may be added when something needs it), at full
    // alpha, whole: the texture is then copied 1:1 at a whole-pixel position (see DrawTexture).
    if (type == Type::Filled && fillAmount < 1.0f) return RectF{};
    const Color own = color * stateTint;
    if (own.a != 255 || Color::White().WithAlpha(alpha).a != 255) return RectF{};
    Renderer* r = Renderer::Current();
    if (!r || !r->IsOpen() || picture_ || sprite.empty()) return RectF{};
    const SpriteCache& cache = r->Sprites();
    OpaqueMemo& m = opaqueMemo_;
    if (m.cache != cache.Id() || m.serial != cache.Serial() || m.w != rect.w || m.h != rect.h ||
        m.own != own || m.type != type || m.preserveAspect != preserveAspect ||
        m.sprite != sprite) {
        m.cache = 0;  // not valid until found again
        const RectF found = OpaqueAreaFound(rect, own);
        m.cache = cache.Id();
        m.serial = cache.Serial();
        m.w = rect.w;
        m.h = rect.h;
        m.own = own;
        m.type = type;
        m.preserveAspect = preserveAspect;
        m.sprite = sprite;
        return found;
    }
    if (m.area.w <= 0 || m.area.h <= 0) return RectF{};
    SpriteInfo info;
    info.width = m.infoW;
    info.height = m.infoH;
    if (m.uniform) return UniformArea(rect, info);
    const RectF dst = Fitted(rect, info.width, info.height, preserveAspect);
    return RectF{std::round(dst.x) + float(m.area.x), std::round(dst.y) + float(m.area.y),
                 float(m.area.w), float(m.area.h)};
}

RectF Image::OpaqueAreaFound(const RectF& rect, Color own) const {
    // Each answer is also left in the memo, as offsets from the copied texture's top left.
    OpaqueMemo& m = opaqueMemo_;
    m.uniform = false;
    m.area = SDL_Rect{0, 0, 0, 0};
    Renderer* r = Renderer::Current();
    SpriteCache& cache = r->Sprites();
    const SpriteInfo* info = cache.Info(sprite);
    if (!info) return RectF{};
    m.infoW = info->width;
    m.infoH = info->height;
    Color plain;
    if (cache.Uniform(sprite, &plain)) {
        if (plain.a != 255) return RectF{};
        m.uniform = true;
        const RectF area = UniformArea(rect, *info);
        // Only its emptiness is kept: the fill is worked out again from the rect.
        m.area = SDL_Rect{0, 0, area.w > 0 && area.h > 0 ? 1 : 0, 1};
        return area;
    }
    const RectF dst = Fitted(rect, info->width, info->height, preserveAspect);
    SDL_Rect o{0, 0, 0, 0};
    if (type == Type::Sliced && info->HasSlice()) {
        // Drawn from its pieces (unturned): what they paint opaque, once they are made.
        o = cache.SlicedOpaqueRect(sprite, Px(dst.w), Px(dst.h), own);
    } else {
        SDL_Texture* t = cache.Find(sprite, Px(dst.w), Px(dst.h), own, false);
        if (!t) return RectF{};  // not made yet: nothing is known about its pixels
        o = cache.OpaqueRect(t);
    }
    if (o.w <= 0 || o.h <= 0) return RectF{};
    m.area = o;
    return RectF{std::round(dst.x) + float(o.x), std::round(dst.y) + float(o.y), float(o.w),
                 float(o.h)};
}

float Image::Reach(const RectF& rect) const {
    RectF dst;
    SDL_Texture* t = MadeTexture(rect, &dst);
    if (!t) return Graphic::Reach(rect);
    const float reach = Renderer::Current()->Sprites().Reach(t);
    if (reach < 0) return Graphic::Reach(rect);
    // From the rect's centre: the texture's centre may sit elsewhere (preserveAspect), and it
    // is copied at whole pixels.
    const float dx = (dst.x + dst.w / 2) - (rect.x + rect.w / 2);
    const float dy = (dst.y + dst.h / 2) - (rect.y + rect.h / 2);
    return reach + std::sqrt(dx * dx + dy * dy) + 1.0f;
}

void Image::HashDrawState(DrawHash& h) const {
    h.Add(color);
    h.Add(stateTint);
    h.Add(std::string_view(sprite));
    h.Add(type);
    h.Add(fillAmount);
    h.Add(preserveAspect);
    h.Add(picture_ ? picture_->Serial() : std::uint64_t(0));
}

void Image::DrawTexture(Renderer& r, SDL_Texture* t, RectF dst, float degrees, Vec2f pivot,
                        Color tint) {
    // Textures are made at the drawn size: whole pixels copy 1:1, without resampling.
    if (std::fabs(degrees) < 0.01f) {
        float x = std::round(dst.x), y = std::round(dst.y);
        pivot.x -= x - dst.x;
        pivot.y -= y - dst.y;
        dst = RectF{x, y, float(Px(dst.w)), float(Px(dst.h))};
    }
    if (type == Type::Filled) {
        float f = std::clamp(fillAmount, 0.f, 1.f);
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        SDL_Rect src{0, 0, int(std::lround(tw * f)), th};
        if (src.w <= 0) return;
        RectF d{dst.x, dst.y, dst.w * float(src.w) / float(tw), dst.h};
        r.Draw(t, &src, d, tint, degrees, pivot);
        return;
    }
    r.Draw(t, nullptr, dst, tint, degrees, pivot);
}

}  // namespace engine
