// Fuzz target: version-number parsing and comparison. The input holds up to three texts, one a
// line. Each is parsed; an accepted text is digits and dots only, with one dot fewer than it has
// components, and its canonical form ("1.2.3") parses back to an equal number. Any two accepted
// numbers compare consistently (a == a; exactly one of a < b, a == b, b < a; == matches <=> and
// agrees with the components), and three are transitive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/version_number.h"

namespace {

using Trelvani::VersionNumber;

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "version: %s\n", what);
    std::abort();
}

void CheckOne(std::string_view text, const VersionNumber& v) {
    if (v.Components() < 2 || v.Components() > 4) Finding("component count out of 2..4");
    std::size_t dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            Finding("accepted a text with other than digits and dots");
    }
    if (dots + 1 != static_cast<std::size_t>(v.Components()))
        Finding("dots do not match components");
    std::string canonical;
    for (int i = 0; i < v.Components(); ++i) {
        if (v.Component(i) < 0) Finding("negative component");
        if (i) canonical += '.';
        canonical += std::to_string(v.Component(i));
    }
    for (int i = v.Components(); i < 4; ++i)
        if (v.Component(i) != -1) Finding("absent component is not -1");
    auto again = VersionNumber::Parse(canonical);
    if (!again || !(*again == v) || again->Components() != v.Components())
        Finding("canonical form does not parse back");
    if (!(v == v) || (v <=> v) != 0 || v < v) Finding("a != a");
}

void CheckPair(const VersionNumber& a, const VersionNumber& b) {
    const int relations = (a < b) + (a == b) + (b < a);
    if (relations != 1) Finding("not exactly one of a < b, a == b, b < a");
    if ((a == b) != (b == a)) Finding("== not symmetric");
    if ((a < b) != (b > a)) Finding("< and > disagree");
    bool same = a.Components() == b.Components();
    for (int i = 0; i < 4 && same; ++i) same = a.Component(i) == b.Component(i);
    if (same != (a == b)) Finding("== disagrees with the components");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<VersionNumber> parsed;
    std::size_t start = 0;
    for (int n = 0; n < 3 && start <= input.size(); ++n) {
        std::size_t end = n == 2 ? input.size() : input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view text = input.substr(start, end - start);
        if (auto v = VersionNumber::Parse(text)) {
            CheckOne(text, *v);
            parsed.push_back(*v);
        }
        start = end + 1;
    }
    for (const auto& a : parsed)
        for (const auto& b : parsed) CheckPair(a, b);
    if (parsed.size() == 3) {
        for (const auto& a : parsed)
            for (const auto& b : parsed)
                for (const auto& c : parsed)
                    if (a < b && b < c && !(a < c)) Finding("< not transitive");
    }
    return 0;
}
