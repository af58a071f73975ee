/*
 * Answers the time of day from the system clock, or from one pinned instant held in two atomics.
 */
#include "engine/base/wall_clock.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<bool> g_set{false};
std::atomic<WallClock::TimePoint::rep> g_ticks{0};
}  // namespace

WallClock::TimePoint WallClock::Now() {
    if (g_set.load(std::memory_order_acquire))
        return TimePoint(TimePoint::duration(g_ticks.load(std::memory_order_relaxed)));
    return std::chrono::system_clock::now();
}

void WallClock::Set(TimePoint now) {
    // The ticks go first: the release store of g_set makes them visible to a Now that sees the
    // flag.
    g_ticks.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    g_set.store(true, std::memory_order_release);
}

void WallClock::Reset() { g_set.store(false, std::memory_order_release); }

}  // namespace engine
