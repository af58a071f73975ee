// The texts of scores and prices, and the int parsing they share.
#include <charconv>

#include "ui/int_extensions.h"

namespace Trelvani {

std::optional<std::int32_t> IntExtensions::ParseInt32(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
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

std::string IntExtensions::ToPriceString(std::int32_t rupiah) {
    return "Rp " + ToIntegerString(rupiah, false, "");
}

std::string IntExtensions::ToScoreString(const std::string& score) {
    if (auto value = ParseInt32(score)) return ToIntegerString(*value, false, "");
    return score;
}

}  // namespace Trelvani
