/*
 * Turns counters, amounts and durations into display text. Both integer overloads share one
 * template, which either writes grouped digits into a stack buffer or passes the value to the
 * shared formatter for short notation. The time functions use whole-number division and switch to
 * a day count from 90000 seconds, except ToRelativeTime, which picks one unit by magnitude.
 */
#include "ui/int_extensions.h"

#include <cmath>
#include <cstdio>

namespace Trelvani {
namespace {

// Appends `v` (0..99 and beyond) with at least two digits.
void AppendTwoDigits(std::string& out, std::int32_t v) {
    // Expects a value of zero or more; the callers return early for timers at or below zero.
    if (v < 10) out.push_back('0');
    out.append(std::to_string(v));
}

std::string DaysLeft(std::int32_t timer) {
    return "TERSISA " + std::to_string(timer / 86400) + " HARI";
}

template <typename Int>
std::string IntegerString(Int value, bool useNotation, std::string_view postfix) {
    // A double holds whole numbers exactly up to 2^53, so larger values may be rounded slightly
    // before they are shortened.
    if (useNotation)
        return IntExtensions::numberFormatter.shortNotation(static_cast<double>(value), postfix);
    // Exact size first, so the result is the only allocation (none at all for short texts).
    char buf[32];
    // Digits are written from the end towards the front. The longest value, the 64-bit minimum,
    // needs 19 digits, 6 separators and a sign, 26 characters in all, so 32 is enough.
    char* end = buf + sizeof buf;
    char* p = IntExtensions::ci.WriteN0Backwards(end, static_cast<std::int64_t>(value));
    std::size_t len = static_cast<std::size_t>(end - p);
    if (postfix.empty()) return std::string(p, len);
    std::string out;
    out.reserve(postfix.size() + len);
    out.append(postfix);
    out.append(p, len);
    return out;
}

}  // namespace

const NumberCulture& IntExtensions::ci = kIndonesianCulture;
const NumberFormatter IntExtensions::numberFormatter{};

std::string IntExtensions::ToIntegerString(std::int32_t value, bool useNotation,
                                           std::string_view postfix) {
    return IntegerString(value, useNotation, postfix);
}

std::string IntExtensions::ToIntegerString(std::int64_t value, bool useNotation,
                                           std::string_view postfix) {
    return IntegerString(value, useNotation, postfix);
}

std::string IntExtensions::ToDoubleString(double value, std::string_view prefix) {
    std::string out(prefix);
    // Compares the unrounded value, so 999999.5 is still grouped and reads "1.000.000".
    if (value < PrefixStartPoint) {
        ci.AppendN0(out, value);
    } else {
        // `out` already holds the prefix, and the suffix form leaves out the one passed here:
        // 2500000 with "Rp " gives "Rp 3 M".
        out.append(numberFormatter.shortNotation(value, prefix));
    }
    return out;
}

std::string IntExtensions::ToTimerString(std::int32_t timer) {
    if (timer <= 0) return "0";
    if (timer >= 90000) return DaysLeft(timer);
    std::string out;
    AppendTwoDigits(out, timer / 3600);
    out.push_back(':');
    AppendTwoDigits(out, (timer % 3600) / 60);
    out.push_back(':');
    AppendTwoDigits(out, timer % 60);
    return out;
}

std::string IntExtensions::ToMinuteSecondString(std::int32_t timer) {
    if (timer <= 0) return "00:00";
    if (timer >= 90000) return DaysLeft(timer);
    std::string out;
    // The remainder drops full hours: 7325 % 3600 is 125, shown as "02:05".
    AppendTwoDigits(out, (timer % 3600) / 60);
    out.push_back(':');
    AppendTwoDigits(out, timer % 60);
    return out;
}

std::string IntExtensions::ToRelativeTime(std::int32_t seconds) {
    // Taken as a double because the magnitude of the lowest 32-bit value does not fit in 32 bits.
    double a = std::fabs(static_cast<double>(seconds));
    double divisor;
    const char* unit;
    // Each limit is also the divisor of the next unit, so from an hour up the number is at least
    // 1; below a minute it is "0m".
    if (a < 3600) {
        divisor = 60, unit = "m";
    } else if (a < 86400) {
        divisor = 3600, unit = "H";
    } else if (a < 2592000) {
        divisor = 86400, unit = "D";
    } else if (a < 31104000) {
        divisor = 2592000, unit = "M";
    } else {
        divisor = 31104000, unit = "Y";
    }
    return std::to_string(static_cast<long long>(std::floor(a / divisor))) + unit;
}

}  // namespace Trelvani
