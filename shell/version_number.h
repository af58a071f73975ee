#pragma once
// Version numbers of two to four non-negative decimal components
// ("major.minor[.build[.revision]]"). They compare component by component from the left; an absent
// component ranks below every present one, so 1.2 < 1.2.0 < 1.2.0.0.
#include <array>
#include <compare>
#include <optional>
#include <string_view>

namespace Trelvani {

class VersionNumber {
public:
    // Absent for anything that is not such a number: empty, one component, more than four,
    // letters, signs, spaces or a suffix, an empty component, a component above int32.
    static std::optional<VersionNumber> Parse(std::string_view text);

    int Components() const { return _count; }
    // -1 for an absent component.
    int Component(int index) const { return index < _count ? _parts[index] : -1; }

    std::strong_ordering operator<=>(const VersionNumber& other) const;
    bool operator==(const VersionNumber& other) const { return (*this <=> other) == 0; }

private:
    std::array<int, 4> _parts{};
    int _count = 0;
};

}  // namespace Trelvani
