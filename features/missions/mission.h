#pragma once
// One mission's state: its name ("video", "bajak" or "spin"), its progress and its target.
#include <cstdint>
#include <string>

namespace Trelvani {

class Mission {
public:
    Mission(std::string missionName, std::int32_t counter, std::int32_t max)
        : missionName(std::move(missionName)), counter(counter), max(max) {}

    std::string missionName;
    std::int32_t counter = 0;
    std::int32_t max = 0;

    // Lowers the counter to the target when it is above it.
    void Normalize();
    bool IsComplete() const { return counter >= max; }
    // The share of the bar that is filled: counter / max, 0 for a target of 0 or below (a
    // division by zero draws an empty bar, never a NaN or infinite scale), never above 1 nor
    // below 0.
    float Progress() const;
};

}  // namespace Trelvani
