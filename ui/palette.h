#pragma once
// The game's colours, one copy for every scene and prefab.
#include "engine/gfx/color.h"

namespace Trelvani::palette {

inline constexpr engine::Color kGold = engine::Color::Rgb(0xffd86b);   // titles, amounts
inline constexpr engine::Color kCream = engine::Color::Rgb(0xfff4d6);  // body text on dark panels
inline constexpr engine::Color kInk = engine::Color::Rgb(0x3a1400);    // lettering on gold faces
inline constexpr engine::Color kError = engine::Color::Rgb(0xff9a9a);  // form errors
inline constexpr engine::Color kFieldText = engine::Color::Rgb(0x2b0b45);  // typed text in a field
inline constexpr engine::Color kFieldHint = engine::Color::Rgb(0x9a88b0);  // a field's placeholder

}  // namespace Trelvani::palette
