#pragma once
// VIP membership: shows the status icon and the expiry text while the membership is active, the
// offer icon otherwise; the offer popup buys the membership through the shop (a purchase
// request). The last state received is kept in the player's model (UserModel::IsVIPActive),
// where the raid panel of the slot machine reads it.
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "net/network_emitter.h"

namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

class UserModel;

class VIPManager : public engine::Component {
    NARVO_COMPONENT(VIPManager)
public:
    // Scene-set.
    engine::Weak<engine::Button> _vipStatusIcon;
    engine::Weak<engine::Text> _vipExpiredText;
    engine::Weak<engine::Button> _vipPopupIcon;
    engine::Weak<engine::Node> _vipPopup;
    engine::Weak<engine::Button> _vipPurchaseBtn;
    engine::Weak<engine::Node> _vipStatusPanel;
    std::string vipShopItemid = "vip_member";

    void Construct(const Networking::NetworkEmitter& networkEmitter, UserModel* userModel);
    void FetchUserMembershipStatus();
    void RefreshVIPMemberData(bool isActive, const std::optional<std::string>& expiredDate);

    bool IsActive() const { return _isVIPActive; }

private:
    Networking::NetworkEmitter _networkEmitter;
    UserModel* _userModel = nullptr;
    bool _isVIPActive = false;
};

}  // namespace Trelvani
