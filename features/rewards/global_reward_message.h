#pragma once
// Tag 9: a reward the back end announces, shown in the reward panel.
#include "net/network_listener.h"

namespace Trelvani {
class GeneralRewardManager;
}

namespace Trelvani::Networking {

class GlobalRewardMessage final : public IServerMessage {
public:
    explicit GlobalRewardMessage(GeneralRewardManager* generalRewardManager)
        : _generalRewardManager(generalRewardManager) {}
    void Execute(ByteBuffer byteBuffer) override;

private:
    GeneralRewardManager* _generalRewardManager;
};

}  // namespace Trelvani::Networking
