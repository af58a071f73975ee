/*
 * Turns a winner's text into display text. WinnerContent and LatestWinnerAmount both test for the
 * prefix, let DropFirstCharacters cut it off, and have IntExtensions group the number; the first
 * puts the prefix back before a number.
 */
#include "features/magiccash/winner_text.h"

#include <cctype>
#include <charconv>

#include "engine/base/utf8.h"
#include "ui/int_extensions.h"

namespace Trelvani::winner_text {

namespace {
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
}  // namespace

std::string DropFirstCharacters(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    std::size_t units = 0;
    // A character is never split: with `count` 1 and a leading emoji, `units` jumps from 0 to 2
    // and the whole character goes.
    while (i < text.size() && units < count) {
        const auto sequence = engine::utf8::DecodeAt(text, i);
        units += sequence.codePoint >= 0x10000 ? 2 : 1;  // outside the BMP: two UTF-16 units
        i += sequence.length;
    }
    return i >= text.size() ? std::string() : std::string(text.substr(i));
}

std::string WinnerContent(std::string_view content) {
    if (Contains(content, kPrefix)) {
        // The prefix is plain ASCII, so its byte size, 12, equals its count of UTF-16 units.
        std::string rest = DropFirstCharacters(content, kPrefix.size());
        if (auto number = IntExtensions::ParseInt32(rest))
            return std::string(kPrefix) + IntExtensions::ToIntegerString(*number, false, "");
        return rest;
    }
    if (auto number = IntExtensions::ParseInt32(content))
        return IntExtensions::ToIntegerString(*number, false, "");
    return std::string(content);
}

std::string LatestWinnerAmount(std::string_view content) {
    std::string text(content);
    if (Contains(text, kPrefix)) text = DropFirstCharacters(text, kPrefix.size());
    return IntExtensions::ToScoreString(text);
}

}  // namespace Trelvani::winner_text
