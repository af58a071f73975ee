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

// The character starting at text[i] (i < text.size()).
Sequence DecodeAt(std::string_view text, std::size_t i);

// Appends the UTF-8 form of cp (U+FFFD for surrogates and values above U+10FFFF).
void Append(std::string& out, char32_t cp);
std::string Encode(char32_t cp);

// Number of characters.
std::size_t CountCharacters(std::string_view text);
// Length in UTF-16 code units: two for a character above the basic plane, one for any other.
std::size_t Utf16Length(std::string_view text);
// Byte index of the start of the last character of a non-empty text.
std::size_t LastCharacterStart(std::string_view text);
// The text with every malformed byte replaced by U+FFFD.
std::string Valid(std::string_view text);

}  // namespace engine::utf8
