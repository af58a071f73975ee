#pragma once
// RGBA colours and their names, as used by tints and text tags.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {255, 255, 255, 255}; }
    static constexpr Color Black() { return {0, 0, 0, 255}; }
    static constexpr Color Rgb(std::uint32_t rgb, std::uint8_t a = 255) {
        return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), a};
    }
    // Multiplies two colours channel by channel (tint times vertex colour, alpha times alpha).
    constexpr Color operator*(const Color& o) const {
        return {std::uint8_t(r * o.r / 255), std::uint8_t(g * o.g / 255),
                std::uint8_t(b * o.b / 255), std::uint8_t(a * o.a / 255)};
    }
    constexpr Color WithAlpha(float alpha) const {
        float v = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
        return {r, g, b, std::uint8_t(a * v + 0.5f)};
    }
};

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "yellow", "orange", ...,
// case-insensitive). Anything else is nullopt.
std::optional<Color> ParseColor(std::string_view text);

}  // namespace engine
