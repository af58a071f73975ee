#pragma once
// Tag 6: the seconds to the next energy refill, handed to the scene's RechargeData.
#include "net/network_listener.h"
#include "player/recharge_data.h"

namespace Trelvani::Networking {

class RechargeDataMessage final : public IServerMessage {
public:
    explicit RechargeDataMessage(RechargeData* rechargeData) : _rechargeData(rechargeData) {}
    void Execute(ByteBuffer byteBuffer) override;

private:
    RechargeData* _rechargeData;
};

}  // namespace Trelvani::Networking
