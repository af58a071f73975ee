#pragma once
// The base of what the drawing pass draws (images and texts).
#include <algorithm>
#include <cmath>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/renderer.h"

namespace engine {

// Drawn by the renderer pass in tree order. `color` is the tint (times the node's alpha).
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    virtual void Draw(Renderer& renderer, const RectF& rect, float degrees, Vec2f pivot,
                      float alpha) = 0;
    // The tint a selectable applies on top of `color` (pressed and disabled looks).
    Color stateTint = Color::White();

protected:
    // A drawn size in whole pixels, at least 1 (textures are made at the drawn size).
    static int Px(float v) { return std::max(1, int(std::lround(v))); }
};

}  // namespace engine
