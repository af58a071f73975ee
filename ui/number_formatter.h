#pragma once
// Indonesian number conventions and the short notation for very large values. Everything here is
// pure: same input, same output, no logging, no locale lookups (the same binary writes the same
// text on every machine, whatever locales it has installed).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Trelvani {

// The number culture "id-Id": digits grouped in threes from the right with ".", decimal
// separator ",", a negative number with "-" directly in front of its digits.
struct NumberCulture {
    std::string_view name;
    char groupSeparator;
    char decimalSeparator;
    char negativeSign;

    // Writes `value` in the "{0:N0}" form backwards into a buffer ending at `end` (32 chars are
    // always enough); returns its first char.
    char* WriteN0Backwards(char* end, std::int64_t value) const;
    // Appends `value` in the "{0:N0}" form (grouped, no decimals).
    void AppendN0(std::string& out, std::int64_t value) const;
    // Appends `value` rounded to a whole number, halves away from zero (2.5 -> 3, -2.5 -> -3),
    // in the "{0:N0}" form. Infinities are written "∞" / "-∞", a NaN "NaN".
    void AppendN0(std::string& out, double value) const;

    std::string N0(std::int64_t value) const;
    std::string N0(double value) const;
};

// The one instance; every holder of the culture refers to it.
inline constexpr NumberCulture kIndonesianCulture{"id-Id", '.', ',', '-'};

class NumberFormatter {
public:
    static constexpr std::size_t kShortNameCount = 34;

    // The shared culture, created once.
    static const NumberCulture& ci;
    // Suffix i stands for 10 to the power 3i + 6.
    static const std::array<std::string_view, kShortNameCount> shortNames;

    // Below a million (and for 0, negatives, infinities and NaN): `prefix` then the grouped
    // value. Otherwise the grouped quotient, a space and the suffix; the prefix is not written.
    std::string shortNotation(double value, std::string_view prefix) const;
};

}  // namespace Trelvani
