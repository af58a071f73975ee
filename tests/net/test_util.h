#pragma once
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/loop.h"
#include "net/websocket_manager.h"
#include "tests/support/pump.h"

namespace narvo::test {

// Runs engine frames on the fixed step (the manager's pump runs in its Update) until the condition
// holds; gives up after a hang guard.
template <typename Pred>
bool StepUntil(engine::Engine& e, Pred pred) {
    return PumpUntil([&] { e.RunFixedStep(1); }, pred);
}

inline std::vector<std::string> LogTextsSince(std::size_t since) {
    std::vector<std::string> out;
    for (auto& l : engine::log::LinesSince(since)) out.push_back(l.text);
    return out;
}

inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace narvo::test
