// The one masking helper for secrets in log lines (see engine/base/log.h for the exact rules).
#include <string>
#include <string_view>

#include "engine/base/log.h"

namespace engine::log {
namespace {

constexpr std::string_view kMask = "***";

// Number of backslashes directly before position pos, not looking before `from`.
std::size_t BackslashesBefore(std::string_view s, std::size_t pos, std::size_t from = 0) {
    std::size_t n = 0;
    while (pos > from + n && s[pos - n - 1] == '\\') ++n;
    return n;
}

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Skips whitespace; at the escaped level also the two-character escapes \n, \r, \t.
std::size_t SkipSpace(std::string_view s, std::size_t i, bool escaped) {
    for (;;) {
        if (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) {
            ++i;
        } else if (escaped && i + 1 < s.size() && s[i] == '\\' &&
                   (s[i + 1] == 'n' || s[i + 1] == 'r' || s[i + 1] == 't')) {
            i += 2;
        } else {
            return i;
        }
    }
}

// Quote of a string: `"` at the plain level, `\"` at the escaped level (JSON inside a JSON
// string). Returns the length of the quote at i, or 0.
std::size_t QuoteAt(std::string_view s, std::size_t i, bool escaped) {
    if (!escaped) return (i < s.size() && s[i] == '"') ? 1 : 0;
    return (i + 1 < s.size() && s[i] == '\\' && s[i + 1] == '"') ? 2 : 0;
}

// End of a string value whose content starts at `from`: the position of its closing quote
// sequence, or npos when the text ends first. Plain level: a '"' after an even run of
// backslashes. Escaped level: a '"' after a run of 4k+1 backslashes (the outer escape of the
// quote plus an even number of escaped backslashes).
std::size_t StringEnd(std::string_view s, std::size_t from, bool escaped) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] != '"') continue;
        std::size_t run = BackslashesBefore(s, i, from);
        if (!escaped && run % 2 == 0) return i;
        if (escaped && run % 4 == 1) return i - 1;
    }
    return std::string_view::npos;
}

// Tries a JSON secret field whose key's opening quote is the '"' at q. On success appends the
// key and the masked value to out and returns the position after what it consumed; otherwise
// returns npos and appends nothing. Whether the quote is escaped is judged by the backslashes
// that end `out`, not those before q in the input: a masked value may have swallowed them, and
// a second pass over the result sees only `out`. Judging by `out` makes one pass enough.
std::size_t TryJsonField(std::string_view s, std::size_t q, std::string& out) {
    std::size_t run = BackslashesBefore(out, out.size());
    if (run > 1) return std::string_view::npos;
    const bool escaped = run == 1;
    std::size_t i = q + 1;
    std::size_t nameLen = 0;
    for (std::string_view name : {std::string_view("token"), std::string_view("code")}) {
        if (s.substr(i, name.size()) == name && QuoteAt(s, i + name.size(), escaped)) {
            nameLen = name.size();
            break;
        }
    }
    if (nameLen == 0) return std::string_view::npos;
    i += nameLen + QuoteAt(s, i + nameLen, escaped);
    i = SkipSpace(s, i, escaped);
    if (i >= s.size() || s[i] != ':') return std::string_view::npos;
    i = SkipSpace(s, i + 1, escaped);
    if (std::size_t quote = QuoteAt(s, i, escaped)) {
        std::size_t start = i + quote;
        std::size_t end = StringEnd(s, start, escaped);
        out.append(s.substr(q, start - q));
        out.append(kMask);
        if (end == std::string_view::npos) return s.size();  // cut short: mask to the end
        return end;  // the closing quote is copied by the caller
    }
    if (i < s.size() && IsNumberChar(s[i])) {
        std::size_t end = i;
        while (end < s.size() && IsNumberChar(s[end])) ++end;
        out.append(s.substr(q, i - q));
        out.append(kMask);
        return end;
    }
    return std::string_view::npos;
}

bool EndsUrlValue(char c) {
    switch (c) {
        case '&':
        case '#':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '"':
        case '\'':
        case '\\':
        case '<':
        case '>':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool MayHoldSecrets(std::string_view text) {
    // Every rule starts at a "token" or "code" key: a text with neither is kept as it is, and
    // most log lines are such texts.
    return text.find("token") != std::string_view::npos ||
           text.find("code") != std::string_view::npos;
}

std::string MaskSecrets(std::string_view text) {
    if (!MayHoldSecrets(text)) return std::string(text);
    constexpr std::string_view kQueryKey = "token=";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if ((c == '?' || c == '&') && text.substr(i + 1, kQueryKey.size()) == kQueryKey) {
            std::size_t start = i + 1 + kQueryKey.size();
            std::size_t end = start;
            while (end < text.size() && !EndsUrlValue(text[end])) ++end;
            out.append(text.substr(i, start - i));
            out.append(kMask);
            i = end;
            continue;
        }
        if (c == '"') {
            std::size_t next = TryJsonField(text, i, out);
            if (next != std::string_view::npos) {
                i = next;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

}  // namespace engine::log
