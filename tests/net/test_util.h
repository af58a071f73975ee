#pragma once
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/loop.h"
#include "net/websocket_manager.h"

namespace narvo::test {

// Runs the manager's per-frame pump until the condition holds; gives up after a hang guard.
template <typename Pred>
bool PumpUntil(Trelvani::Networking::WebsocketManager& m, Pred pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        m.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs engine frames on the fixed step (the manager's pump runs in its Update) until the condition
// holds; gives up after a hang guard.
template <typename Pred>
bool StepUntil(engine::Engine& e, Pred pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        e.RunFixedStep(1);
        if (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::vector<std::string> LogTextsSince(std::size_t since) {
    std::vector<std::string> out;
    for (auto& l : engine::log::LinesSince(since)) out.push_back(l.text);
    return out;
}

inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace narvo::test
