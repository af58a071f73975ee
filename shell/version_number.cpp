/*
 * Reads dotted version text in one pass from left to right and orders the results over four fixed
 * slots.
 */
#include "shell/version_number.h"

#include <cstdint>

namespace Trelvani {

std::optional<VersionNumber> VersionNumber::Parse(std::string_view text) {
    VersionNumber v;
    std::size_t pos = 0;
    while (true) {
        // Stops a fifth component before it is written past the array; "1.2.3.4." fails here too.
        if (v._count == 4) return std::nullopt;
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            // Checked after each digit, so the 64-bit value cannot overflow however long the run
            // is.
            if (value > INT32_MAX) return std::nullopt;
            ++pos;
            ++digits;
        }
        // Also rejects a trailing dot, as in "1.2.".
        if (digits == 0) return std::nullopt;
        v._parts[v._count++] = static_cast<int>(value);
        if (pos == text.size()) break;
        if (text[pos] != '.') return std::nullopt;
        ++pos;
    }
    if (v._count < 2) return std::nullopt;
    return v;
}

std::strong_ordering VersionNumber::operator<=>(const VersionNumber& other) const {
    for (int i = 0; i < 4; ++i) {
        if (auto c = Component(i) <=> other.Component(i); c != 0) return c;
    }
    return std::strong_ordering::equal;
}

}  // namespace Trelvani
