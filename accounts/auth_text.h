#pragma once
// Text measures used by the account rules.
#include <cstddef>
#include <string_view>

namespace Trelvani {

// Length of a UTF-8 text in UTF-16 code units: one per character of the basic plane, two per
// character above it. A byte that does not start a valid sequence counts as one unit.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace Trelvani
