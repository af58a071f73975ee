/*
 * Turns colour text into an RGBA value, either from hex digits after a '#' or by looking the
 * lower-cased text up in a fixed name table. Text that fits neither form gives nullopt, so a
 * caller can tell it from black.
 */
#include "engine/gfx/color.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace engine {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::array<std::pair<std::string_view, std::uint32_t>, 22> kNames{{
    {"aqua", 0x00ffff},   {"black", 0x000000},     {"blue", 0x0000ff},    {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},   {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080},   {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff},
    {"maroon", 0x800000}, {"navy", 0x000080},      {"olive", 0x808000},   {"orange", 0xffa500},
    {"purple", 0x800080}, {"red", 0xff0000},       {"silver", 0xc0c0c0},  {"teal", 0x008080},
    {"white", 0xffffff},  {"yellow", 0xffff00},
}};

}  // namespace

std::optional<Color> ParseColor(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') {
        std::string_view h = text.substr(1);
        // Checked up front, so the two lambdas below never compute with HexDigit's -1.
        for (char c : h)
            if (HexDigit(c) < 0) return std::nullopt;
        // Two digits make one byte: "a5" gives 10 * 16 + 5 = 165.
        auto pair = [&](std::size_t i) {
            return std::uint8_t(HexDigit(h[i]) * 16 + HexDigit(h[i + 1]));
        };
        // Times 17 repeats the digit, so "8" is 0x88 = 136 and "f" reaches the full 255.
        auto single = [&](std::size_t i) { return std::uint8_t(HexDigit(h[i]) * 17); };
        switch (h.size()) {
            case 3:
                return Color{single(0), single(1), single(2), 255};
            case 4:
                return Color{single(0), single(1), single(2), single(3)};
            case 6:
                return Color{pair(0), pair(2), pair(4), 255};
            case 8:
                return Color{pair(0), pair(2), pair(4), pair(6)};
            default:
                return std::nullopt;
        }
    }
    std::string lower;
    // The cast matters: std::tolower is undefined for negative values, which a signed char holds
    // for non-ASCII bytes.
    for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
    // The table has only the "grey" spelling.
    if (lower == "gray") lower = "grey";
    for (auto& [name, rgb] : kNames)
        if (name == lower) return Color::Rgb(rgb);
    return std::nullopt;
}

}  // namespace engine
