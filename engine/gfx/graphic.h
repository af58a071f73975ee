#pragma once
// The base of what the drawing pass draws (images and texts).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "engine/core/component.h"
#include "engine/gfx/color.h"
#include "engine/gfx/renderer.h"

namespace engine {

// A 64-bit fingerprint of drawn state, fed in drawing order. Two frames whose fingerprints are
// equal draw the same pixels, so the second is not drawn (see DrawSignature in ui_pass.h).
class DrawHash {
public:
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            Mix(w);
        }
        std::uint64_t tail = 0;
        if (n) {
            std::memcpy(&tail, p, n);
            Mix(tail ^ (std::uint64_t(n) << 56));
        }
    }
    template <typename T>
    void Add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes(&v, sizeof v);
    }
    void Add(std::string_view s) {
        Mix(s.size());
        Bytes(s.data(), s.size());
    }
    std::uint64_t Value() const { return h_; }

private:
    void Mix(std::uint64_t w) {
        h_ ^= w + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xff51afd7ed558ccdull;
        h_ ^= h_ >> 32;
    }
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Drawn by the renderer pass in tree order. `color` is the tint (times the node's alpha).
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    virtual void Draw(Renderer& renderer, const RectF& rect, float degrees, Vec2f pivot,
                      float alpha) = 0;
    // Adds everything besides the node's rect and alpha that Draw's pixels depend on (a change
    // that is not added here would not be drawn until something else changes).
    virtual void HashDrawState(DrawHash& hash) const = 0;
    // True when Draw never paints outside the node's (rotated) rect, so a change of it can be
    // drawn by redrawing that part of the canvas only.
    virtual bool DrawsInsideRect() const { return false; }
    // The canvas area Draw paints, drawn unrotated into `rect`, in `area` (possibly empty), so
    // that a change of it is drawn by redrawing that area only; false when it is not known (a
    // change redraws the whole canvas). By default `rect` itself for a graphic that
    // DrawsInsideRect. Asked for before Draw in every frame, with the same rect.
    virtual bool PaintedArea(const RectF& rect, RectF* area) {
        if (!DrawsInsideRect()) return false;
        *area = rect;
        return true;
    }
    // A canvas rect (whole pixels, possibly empty) that Draw, unrotated into `rect` with
    // `alpha`, paints with fully opaque pixels that do not depend on what is under them. What
    // it covers of earlier graphics need not be drawn again when they change.
    virtual RectF OpaqueArea(const RectF& rect, float alpha) const {
        (void)rect;
        (void)alpha;
        return RectF{};
    }
    // How far from the centre of `rect` Draw paints, drawn into it unrotated: a rotation turns
    // nothing farther out. By default half the rect's diagonal.
    virtual float Reach(const RectF& rect) const {
        return 0.5f * std::sqrt(rect.w * rect.w + rect.h * rect.h);
    }
    // The tint a selectable applies on top of `color` (pressed and disabled looks).
    Color stateTint = Color::White();

protected:
    // A drawn size in whole pixels, at least 1 (textures are made at the drawn size).
    static int Px(float v) { return std::max(1, int(std::lround(v))); }
};

}  // namespace engine
