/*
 * Stores the countdown before raising the event, so listeners calling Countdown() read the new
 * value.
 */
#include "player/recharge_data.h"

namespace Trelvani {

engine::Event<std::int32_t> RechargeData::OnRechargeDataChanged;

void RechargeData::SetCountdown(std::int32_t newCountdown) {
    _countdown = newCountdown;
    OnRechargeDataChanged.Invoke(newCountdown);
}

}  // namespace Trelvani
