#pragma once
// Pure helpers of the champs panels: the end date of a tournament, amounts shown as whole
// numbers.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Trelvani::champs_text {

// The instant a date-time text names: "yyyy-MM-dd", "yyyy-MM-ddTHH:mm[:ss[.fffffff]]" (also with
// a space for the T) or "MM/dd/yyyy HH:mm:ss", optionally followed by a zone designator ("Z",
// "+07:00", "-0500", "+07"). A text without a zone is local time. Nullopt when it is none of
// these or names no valid date.
std::optional<std::chrono::system_clock::time_point> ParseDateTime(std::string_view text);

// Whole seconds from `now` to `end`, truncated toward zero and held within int32.
std::int32_t SecondsBetween(std::chrono::system_clock::time_point now,
                            std::chrono::system_clock::time_point end);

// An amount truncated toward zero; NaN is 0 and values beyond int32 stop at its limits.
std::int32_t Truncate(double value);

}  // namespace Trelvani::champs_text
