#pragma once
// The C++ tests' one way to wait for something that a pump brings about: run one step of the
// pump (a frame of the REST manager, the WebSocket manager, a client or the engine) until the
// condition holds. It gives up after a hang guard, or as soon as a step that says whether
// anything is left to wait for (returns bool) says nothing is.
#include <chrono>
#include <thread>
#include <type_traits>

namespace narvo::test {

template <typename Step, typename Pred>
bool PumpUntil(Step&& step, Pred&& done,
               std::chrono::milliseconds guard = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if constexpr (std::is_same_v<decltype(step()), bool>) {
            if (!step()) return done();
        } else {
            step();
        }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace narvo::test
