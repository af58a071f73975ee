// Fuzz target: reading the size and slice of an SVG sprite, and stretching it. The first two
// bytes give a width and a height (1..256), the rest is the document. The info read is finite
// and not negative; a stretched document reads back with the size it was stretched to.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/gfx/sprite_cache.h"

namespace {

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "svg info: %s\n", what);
    std::abort();
}

void CheckFinite(const engine::SpriteInfo& i) {
    for (float v : {i.width, i.height, i.sliceLeft, i.sliceTop, i.sliceRight, i.sliceBottom})
        if (!std::isfinite(v) || v < 0) Finding("a value is negative or not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int w = data[0] + 1, h = data[1] + 1;
    const std::string svg(reinterpret_cast<const char*>(data) + 2, size - 2);
    const engine::SpriteInfo info = engine::ParseSvgInfo(svg);
    CheckFinite(info);
    if (info.width <= 0 || info.height <= 0) return 0;
    const std::string stretched = engine::StretchSvg(svg, info, w, h);
    const engine::SpriteInfo again = engine::ParseSvgInfo(stretched);
    CheckFinite(again);
    if (again.width != float(w) || again.height != float(h))
        Finding("stretched document does not read back at its size");
    return 0;
}
