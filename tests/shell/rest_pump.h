#pragma once
// One frame of the REST manager's work (advance transfers, then finish the frame), as the frame
// loop runs it; a step for narvo::test::PumpUntil.
#include "http/http_manager.h"
#include "tests/support/pump.h"

namespace narvo_test {

// False, doing nothing, once nothing is in flight any more.
inline bool RestFrame(Trelvani::HttpManager& http) {
    if (http.InFlight() == 0) return false;
    http.Update(1.0f / 60);
    http.EndOfFrame();
    return true;
}

}  // namespace narvo_test
