/*
 * Decodes and encodes UTF-8 without a failure path: DecodeAt returns either a well-formed sequence
 * or the default one-byte Sequence. The loops that count and copy step by its length, which is at
 * least 1, so they end on malformed input too. Append does the encoding for Encode and for the
 * replacements in Valid.
 */
#include "engine/utf8.h"

namespace engine::utf8 {

Sequence DecodeAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t cp = 0, least = 0;
    // C0 and C1 could only start overlong forms, and F5 and up would exceed U+10FFFF, so the
    // ranges leave them out. The variable least holds the smallest value that needs the chosen
    // length.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, cp = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, cp = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, cp = lead & 0x07, least = 0x10000;
    else
        return {};
    // Checked before any continuation byte is read. The subtraction cannot wrap because i is below
    // text.size().
    if (length > text.size() - i) return {};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to the
    // surrogate D800.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, length, true};
}

void Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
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
        // A malformed byte arrives here as U+FFFD and counts as one unit.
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
        // The length must equal back, so that the sequence ends exactly at the end of the text.
        // For "a" followed by a two-byte character, back 3 finds only the "a" of length 1, and
        // back 2 matches and returns 1.
        if (s.valid && s.length == back) return start;
    }
    // The last byte is then ASCII or malformed, a character on its own either way.
    return text.empty() ? 0 : text.size() - 1;
}

std::string Valid(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Sequence s = DecodeAt(text, i);
        if (s.valid)
            out.append(text.substr(i, s.length));
        else
            Append(out, kReplacement);
        i += s.length;
    }
    return out;
}

}  // namespace engine::utf8
