#pragma once
// Tag 2: the spin result. Reads the slot names (keeping the last three it saw, so a result that
// names fewer slots reuses the previous names), the reward and the raid outcome, and starts the
// reels.
#include <array>
#include <string>

#include "schema/network_message_generated.h"

namespace Trelvani {
class MachineManager;
}

namespace Trelvani::Networking {

// Registered as `listener.On<MessageTag::SpinResult>(SpinResultHandler(machine))`.
class SpinResultHandler {
public:
    explicit SpinResultHandler(MachineManager* machineManager) : _machineManager(machineManager) {}
    void operator()(const NetworkMessage::SpinResult& result);

    const std::array<std::string, 3>& Slots() const { return _slots; }

private:
    MachineManager* _machineManager;
    std::array<std::string, 3> _slots{};
};

}  // namespace Trelvani::Networking
