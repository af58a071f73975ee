#pragma once
// Tag 6: the seconds to the next energy refill, handed to the scene's RechargeData. Registered
// as `listener.On<MessageTag::RechargeEnergyData>(RechargeDataHandler{&data})`.
#include "player/recharge_data.h"
#include "schema/network_message_generated.h"

namespace Trelvani::Networking {

struct RechargeDataHandler {
    RechargeData* rechargeData = nullptr;
    void operator()(const NetworkMessage::RechargeEnergyData& data) const;
};

}  // namespace Trelvani::Networking
