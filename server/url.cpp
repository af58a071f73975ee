/*
 * Takes request targets apart and builds the base addresses of pictures. QueryParam finds the raw
 * value and hands it to PercentDecode, while TipsBase and AvatarBase share PublicBase and differ
 * in the directory alone. The functions keep no state.
 */
#include "server/url.h"

namespace narvo::server {

// Without a "?" find() gives npos, and substr then keeps the whole target.
std::string_view TargetPath(std::string_view target) { return target.substr(0, target.find('?')); }

std::optional<std::string> PercentDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must exist: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<std::string> QueryParam(std::string_view target, std::string_view key) {
    size_t q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        size_t eq = pair.find('=');
        std::string_view name = pair.substr(0, eq);
        // Names are compared as sent, without decoding. A bare `key` gives an empty string, but a
        // malformed value gives nullopt, just like an absent key.
        if (name == key) {
            return PercentDecode(eq == std::string_view::npos ? std::string_view{}
                                                              : pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace narvo::server

namespace narvo::server {

namespace {
// The colon admits a port, and the brackets an IPv6 literal.
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
}

std::string PublicBase(std::string_view host, std::string_view fallback, std::string_view dir) {
    bool ok = !host.empty() && host.size() <= 255;
    // One bad character rejects the whole host. A "/" is among them, so a Host header cannot add a
    // path of its own to the address; `fallback` is used unchecked.
    for (char c : host) ok = ok && IsHostChar(c);
    return "http://" + std::string(ok ? host : fallback) + std::string(dir);
}
}  // namespace

std::string AvatarBase(std::string_view host, std::string_view fallback) {
    return PublicBase(host, fallback, "/avatars/");
}

std::string TipsBase(std::string_view host, std::string_view fallback) {
    return PublicBase(host, fallback, "/tips/");
}

}  // namespace narvo::server
