/*
 * Takes the countdown out of a received frame and passes it to SetCountdown, which notifies the
 * listeners; with no target it only logs.
 */
#include "player/recharge_data_message.h"

#include "engine/log.h"
#include "schema/network_message_generated.h"

namespace Trelvani::Networking {

void RechargeDataMessage::Execute(ByteBuffer byteBuffer) {
    engine::log::Info("player recharge data changed!");
    const auto* data = flatbuffers::GetRoot<NetworkMessage::RechargeEnergyData>(byteBuffer.data());
    if (_rechargeData) _rechargeData->SetCountdown(data->Countdown());
}

}  // namespace Trelvani::Networking
