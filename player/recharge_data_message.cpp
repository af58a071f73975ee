/*
 * Passes the frame's countdown to the linked RechargeData; with none linked, the frame is only
 * logged.
 */
#include "player/recharge_data_message.h"

#include "engine/base/log.h"

namespace Trelvani::Networking {

void RechargeDataHandler::operator()(const NetworkMessage::RechargeEnergyData& data) const {
    engine::log::Info("player recharge data changed!");
    if (rechargeData) rechargeData->SetCountdown(data.Countdown());
}

}  // namespace Trelvani::Networking
