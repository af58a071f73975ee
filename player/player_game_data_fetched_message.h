#pragma once
#include "net/network_listener.h"
#include "player/user_model.h"

namespace Trelvani::Networking {

// Tag 4: the player's counters; each field overwrites one user item.
class PlayerGameDataFetchedMessage final : public IServerMessage {
public:
    explicit PlayerGameDataFetchedMessage(UserModel* userModel) : _userModel(userModel) {}
    void Execute(ByteBuffer byteBuffer) override;

private:
    UserModel* _userModel;
};

}  // namespace Trelvani::Networking
