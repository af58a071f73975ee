#include "net/json_text.h"

#include <charconv>

namespace Trelvani::Networking {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnit(std::string& out, uint32_t unit) {
    char buf[6] = {'\\',
                   'u',
                   kHex[(unit >> 12) & 0xF],
                   kHex[(unit >> 8) & 0xF],
                   kHex[(unit >> 4) & 0xF],
                   kHex[unit & 0xF]};
    out.append(buf, 6);
}

// Decodes one UTF-8 sequence at text[i]; returns the code point (U+FFFD when malformed) and
// advances i past it (one byte when malformed).
uint32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    int len = 0;
    uint32_t cp = 0, min = 0;
    // `min` is the smallest code point that needs this length. C0, C1 and F5 upward can never
    // start a valid sequence and fall to the last branch, as do stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2, cp = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3, cp = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4, cp = b0 & 0x07, min = 0x10000;
    else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text is rejected before its missing bytes are read.
    if (i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values past Unicode's end and lone surrogates. E0 80 80 decodes to
    // 0, below 0x800; as only one byte is skipped, it yields three U+FFFD in all.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            switch (c) {
                case '"':
                    out.append("\\\"");
                    break;
                case '\\':
                    out.append("\\\\");
                    break;
                case '\b':
                    out.append("\\b");
                    break;
                case '\f':
                    out.append("\\f");
                    break;
                case '\n':
                    out.append("\\n");
                    break;
                case '\r':
                    out.append("\\r");
                    break;
                case '\t':
                    out.append("\\t");
                    break;
                default:
                    if (c < 0x20)
                        AppendUnit(out, c);
                    else
                        out.push_back(static_cast<char>(c));
            }
            continue;
        }
        uint32_t cp = DecodeUtf8(text, i);
        // Code points past 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, giving D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            AppendUnit(out, 0xD800 + (cp >> 10));
            AppendUnit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
    out.push_back('"');
}

void JsonObjectWriter::Key(std::string_view name) {
    // The comma goes before every field but the first, so none trails at the end.
    if (!first_) out_.push_back(',');
    first_ = false;
    AppendJsonString(out_, name);
    out_.push_back(':');
}

JsonObjectWriter& JsonObjectWriter::Int(std::string_view name, int64_t value) {
    Key(name);
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
    // It writes no terminator; r.ptr marks the end.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::String(std::string_view name, std::string_view value) {
    Key(name);
    AppendJsonString(out_, value);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::Raw(std::string_view name, std::string_view json) {
    Key(name);
    out_.append(json);
    return *this;
}

}  // namespace Trelvani::Networking
