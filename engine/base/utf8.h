#pragma once
// UTF-8 text, one character at a time. Every place that walks, counts, cuts or encodes
// characters of a text goes through these, so each treats a malformed byte the same way: a byte
// that does not start a well-formed sequence (a stray continuation byte, a truncated sequence,
// an overlong form, an encoded surrogate, a value above U+10FFFF) is one character on its own,
// U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
// "…", the mark of a text that was cut.
inline constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

struct Sequence {
    char32_t codePoint = kReplacement;  // U+FFFD when the byte does not start one
    std::size_t length = 1;             // bytes taken, at least 1
    bool valid = false;
};

// The character starting at text[i] (i < text.size()). Inline: text layout, the log's line
// cleaner and the JSON writer call it once per character.
inline Sequence DecodeAt(std::string_view text, std::size_t i);

// Appends the UTF-8 form of cp (U+FFFD for surrogates and values above U+10FFFF).
void Append(std::string& out, char32_t cp);
std::string Encode(char32_t cp);

// Number of characters.
std::size_t CountCharacters(std::string_view text);
// Length in UTF-16 code units: two for a character above the basic plane, one for any other.
std::size_t Utf16Length(std::string_view text);
// Byte index of the start of the last character of a non-empty text.
std::size_t LastCharacterStart(std::string_view text);

inline Sequence DecodeAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t cp = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, cp = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, cp = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, cp = lead & 0x07, least = 0x10000;
    else
        return {};
    if (length > text.size() - i) return {};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, length, true};
}

}  // namespace engine::utf8
