#pragma once
// Shared by the back end's fuzz targets: a broken property aborts with its name (so libFuzzer
// and the corpus replay report it), and the back end's log is off while fuzzing.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace narvo::server::fuzz {

[[noreturn]] inline void Finding(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline void LogOff() {
    static const bool once = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)once;
}

// The input cut at the first '\n' (the first line) and the rest.
inline std::pair<std::string_view, std::string_view> SplitLine(std::string_view in) {
    auto nl = in.find('\n');
    if (nl == std::string_view::npos) return {in, {}};
    return {in.substr(0, nl), in.substr(nl + 1)};
}

}  // namespace narvo::server::fuzz
