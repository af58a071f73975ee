#pragma once
// The outcome of a raid as the spin result reports it, passed from the spin-result frame through
// MachineManager::StartSpin to the raid panel.
#include <cstdint>
#include <string>

namespace Trelvani {

struct BajakResult {
    // The raided player; empty when the spin result carries no raid outcome.
    std::string targetUsername;
    // True: coins were taken; false: the target had a shield.
    bool isSuccess = false;
    // Coins taken.
    std::int32_t amount = 0;
};

}  // namespace Trelvani
