#pragma once
// The last energy recharge countdown the back end sent (seconds to the next refill), announced
// to every listener. One instance per game scene, owned by the hub; the recharge frame handler
// writes it.
#include <cstdint>

#include "engine/base/event.h"

namespace Trelvani {

class RechargeData {
public:
    // Class-wide: raised with the new countdown on every SetCountdown, also for the same value.
    static engine::Event<std::int32_t> OnRechargeDataChanged;

    void SetCountdown(std::int32_t newCountdown);
    std::int32_t Countdown() const { return _countdown; }

private:
    std::int32_t _countdown = 0;
};

}  // namespace Trelvani
