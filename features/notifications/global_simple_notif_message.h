#pragma once
// Tag 7: a message from the back end, shown in the general popup.
#include "net/network_listener.h"

namespace Trelvani {
class GeneralPopupManager;
}

namespace Trelvani::Networking {

class GlobalSimpleNotifMessage final : public IServerMessage {
public:
    explicit GlobalSimpleNotifMessage(GeneralPopupManager* generalPopupManager)
        : _generalPopupManager(generalPopupManager) {}
    void Execute(ByteBuffer byteBuffer) override;

private:
    GeneralPopupManager* _generalPopupManager;
};

}  // namespace Trelvani::Networking
