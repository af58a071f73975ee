/*
 * Measures a UTF-8 text in UTF-16 code units by decoding one sequence at a time; each pass
 * consumes a whole valid sequence or exactly one byte, so the loop also ends on malformed input.
 */
#include "accounts/auth_text.h"

namespace Trelvani {

std::size_t Utf16Length(std::string_view s) {
    std::size_t units = 0;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            len = 1;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        }
        // The length is tested before the continuation bytes are read, so a sequence cut off at
        // the end is not read past it.
        bool valid = len != 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) valid = false;
            // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (valid) {
            // Overlong forms, surrogates and values above U+10FFFF are not characters.
            if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                (cp >= 0xD800 && cp <= 0xDFFF)) {
                valid = false;
            }
        }
        if (!valid) {
            units += 1;
            // Skipping a single byte lets a valid character right after a broken lead byte still
            // count: E2 41 gives 2 units.
            i += 1;
            continue;
        }
        units += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return units;
}

}  // namespace Trelvani
