#pragma once
// The date and time of day, for what the game reckons against dates it receives (the time left
// until a tournament's end date). Game code reads Now() and never the system clock itself, so a
// test can pin the clock to one instant and expect exact texts.
#include <chrono>

namespace engine {

class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The system clock, or the instant given to Set.
    static TimePoint Now();
    // Now() answers `now` until the next Set or Reset.
    static void Set(TimePoint now);
    // Back to the system clock.
    static void Reset();
};

}  // namespace engine
