#pragma once
// Runs the REST manager's frame work (advance transfers, then finish the frame) until a
// condition holds, as the frame loop does once per frame.
#include <chrono>
#include <functional>
#include <thread>

#include "http/http_manager.h"

namespace narvo_test {

// Pumps until `done` is true; false once nothing is in flight any more and it still is not.
inline bool PumpUntil(Trelvani::HttpManager& http, const std::function<bool()>& done) {
    while (!done()) {
        if (http.InFlight() == 0) return false;
        http.Update(1.0f / 60);
        http.EndOfFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace narvo_test
