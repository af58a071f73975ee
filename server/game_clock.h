#pragma once
// The back end's clock: Unix seconds of the system clock plus an offset. The offset is fixed
// (--clock-offset) and, with --clock-offset-file, grows by the number of seconds written in
// that file (a missing or empty file adds nothing). Tests move the game's time
// this way (a champs period ends at once) without waiting for it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace narvo::server {

// A clock to hand to the storage contexts; safe to call from any thread.
std::function<int64_t()> MakeGameClock(int64_t offsetSeconds, std::string offsetFile,
                                       std::function<int64_t()> systemSeconds = {});

}  // namespace narvo::server
