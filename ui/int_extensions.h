#pragma once
// The formatting functions every number on screen goes through: counters and amounts, countdowns,
// ages and the short notation for very large values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/number_formatter.h"

namespace Trelvani {

class IntExtensions {
public:
    IntExtensions() = delete;

    static const NumberCulture& ci;
    static const NumberFormatter numberFormatter;
    static constexpr std::int32_t PrefixStartPoint = 1000000;

    // `postfix` followed by the grouped value ("1.234.567"); with `useNotation` the short
    // notation of the value with `postfix` as its prefix.
    static std::string ToIntegerString(std::int32_t value, bool useNotation = false,
                                       std::string_view postfix = {});
    static std::string ToIntegerString(std::int64_t value, bool useNotation = false,
                                       std::string_view postfix = {});
    // Below PrefixStartPoint: `prefix` and the grouped value; above: `prefix` and the short form.
    static std::string ToDoubleString(double value, std::string_view prefix = {});
    // "0" at or below zero, "TERSISA n HARI" from 25 hours on, else "hh:mm:ss".
    static std::string ToTimerString(std::int32_t timer);
    // "00:00" at or below zero, "TERSISA n HARI" from 25 hours on, else "mm:ss" (hours dropped).
    static std::string ToMinuteSecondString(std::int32_t timer);
    // The magnitude of `seconds` as a whole number of minutes ("m"), hours ("H"), days ("D"),
    // 30-day months ("M") or 360-day years ("Y").
    static std::string ToRelativeTime(std::int32_t seconds);

    // `text` as an int32: an optional sign and digits, with blanks around them allowed; nullopt
    // for anything else and for numbers outside the int32 range.
    static std::optional<std::int32_t> ParseInt32(std::string_view text);
    // A score as shown: grouped digits when the whole text is an int32 (ParseInt32), otherwise
    // the text as it came.
    static std::string ToScoreString(const std::string& score);
    // A price in rupiah as shown: "Rp " and the grouped value ("Rp 49.000").
    static std::string ToPriceString(std::int32_t rupiah);
};

}  // namespace Trelvani
