/*
 * Encodes code points as UTF-8 and walks texts by character. The walks step by DecodeAt's length,
 * which is at least 1, so they end on malformed bytes too.
 */
#include "engine/base/utf8.h"

namespace engine::utf8 {

void Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC: 0x20AC >> 12 is 2, giving E2; the next six bits give 82, the last six AC.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string Encode(char32_t cp) {
    std::string out;
    Append(out, cp);
    return out;
}

std::size_t CountCharacters(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += DecodeAt(text, i).length) ++n;
    return n;
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Sequence s = DecodeAt(text, i);
        units += s.codePoint >= 0x10000 ? 2 : 1;
        i += s.length;
    }
    return units;
}

std::size_t LastCharacterStart(std::string_view text) {
    // A well-formed sequence is at most four bytes long; anything else is one byte.
    for (std::size_t back = 4; back >= 2; --back) {
        if (text.size() < back) continue;
        const std::size_t start = text.size() - back;
        const Sequence s = DecodeAt(text, start);
        // The length must equal back, so that the sequence ends with the text. For 61 C3 A9, back
        // 3 decodes a one-byte character and fails, back 2 starts at index 1 and matches.
        if (s.valid && s.length == back) return start;
    }
    return text.empty() ? 0 : text.size() - 1;
}

}  // namespace engine::utf8
