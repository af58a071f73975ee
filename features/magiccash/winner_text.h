#pragma once
// The amount texts of the magic cash winners. The back end writes a winner's prize as
// "Mendapatkan 15000" (or a bare number, or words); the panel shows the number grouped the
// Indonesian way.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Trelvani::winner_text {

inline constexpr std::string_view kPrefix = "Mendapatkan ";

// `text` without its first `count` characters (UTF-16 units, as the back end counts them).
std::string DropFirstCharacters(std::string_view text, std::size_t count);

// A row of the winner feed: "Mendapatkan 15000" -> "Mendapatkan 15.000", "15000" -> "15.000",
// "Mendapatkan Pulsa" -> "Pulsa"; any other text unchanged.
std::string WinnerContent(std::string_view content);
// The highlighted winner's amount: the prefix dropped, then a number grouped ("15.000").
std::string LatestWinnerAmount(std::string_view content);

}  // namespace Trelvani::winner_text
