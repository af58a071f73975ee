#include "features/magiccash/winner_text.h"

#include <cctype>
#include <charconv>

#include "engine/utf8.h"
#include "ui/int_extensions.h"

namespace Trelvani::winner_text {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string DropFirstCharacters(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    std::size_t units = 0;
    while (i < text.size() && units < count) {
        const auto sequence = engine::utf8::DecodeAt(text, i);
        units += sequence.codePoint >= 0x10000 ? 2 : 1;  // outside the BMP: two UTF-16 units
        i += sequence.length;
    }
    return i >= text.size() ? std::string() : std::string(text.substr(i));
}

std::string WinnerContent(std::string_view content) {
    if (Contains(content, kPrefix)) {
        std::string rest = DropFirstCharacters(content, kPrefix.size());
        if (auto number = ParseInt32(rest))
            return std::string(kPrefix) + IntExtensions::ToIntegerString(*number, false, "");
        return rest;
    }
    if (auto number = ParseInt32(content))
        return IntExtensions::ToIntegerString(*number, false, "");
    return std::string(content);
}

std::string LatestWinnerAmount(std::string_view content) {
    std::string text(content);
    if (Contains(text, kPrefix)) text = DropFirstCharacters(text, kPrefix.size());
    if (auto number = ParseInt32(text)) return IntExtensions::ToIntegerString(*number, false, "");
    return text;
}

}  // namespace Trelvani::winner_text
