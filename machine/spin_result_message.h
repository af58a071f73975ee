#pragma once
// Tag 2: the spin result. Reads the slot names (keeping the last three it saw, so a result that
// names fewer slots reuses the previous names), the reward and the raid outcome, and starts the
// reels.
#include <array>
#include <string>

#include "net/network_listener.h"

namespace Trelvani {
class MachineManager;
}

namespace Trelvani::Networking {

class SpinResultMessage final : public IServerMessage {
public:
    explicit SpinResultMessage(MachineManager* machineManager) : _machineManager(machineManager) {}
    void Execute(ByteBuffer byteBuffer) override;

    const std::array<std::string, 3>& Slots() const { return _slots; }

private:
    MachineManager* _machineManager;
    std::array<std::string, 3> _slots{};
};

}  // namespace Trelvani::Networking
