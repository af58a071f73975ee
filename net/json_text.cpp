/*
 * Writes JSON text straight into a caller's string, escaping as it goes so that the output is pure
 * ASCII. JsonObjectWriter adds one member per call: Key writes the comma, name and colon, then the
 * calling method appends the value.
 */
#include "net/json_text.h"

#include <charconv>

#include "engine/base/utf8.h"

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

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and pass the ASCII test
        // below.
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
        const auto sequence = engine::utf8::DecodeAt(text, i);
        // The loop moves on by the decoded length, so it must be at least 1.
        i += sequence.length;
        uint32_t cp = sequence.codePoint;
        if (cp >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, whose
            // upper bits give D83D and whose lower ten give DE00.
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
    if (!first_) out_.push_back(',');
    first_ = false;
    AppendJsonString(out_, name);
    out_.push_back(':');
}

JsonObjectWriter& JsonObjectWriter::Int(std::string_view name, int64_t value) {
    Key(name);
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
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

// The value goes in unescaped, so the caller must pass one complete JSON value.
JsonObjectWriter& JsonObjectWriter::Raw(std::string_view name, std::string_view json) {
    Key(name);
    out_.append(json);
    return *this;
}

}  // namespace Trelvani::Networking
