#pragma once
// VIP membership: shows the status icon and the expiry text while the membership is active, the
// offer icon otherwise; the offer popup buys the membership through the shop. The last state
// received is readable class-wide (IsVIPActive), for the raid panel of the slot machine.
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/weak.h"
#include "net/network_emitter.h"

namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

class ShopManager;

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

    void Construct(const Networking::NetworkEmitter& networkEmitter, ShopManager* shopManager);
    void FetchUserMembershipStatus();
    void RefreshVIPMemberData(bool isActive, const std::optional<std::string>& expiredDate);

    // The membership state of the scene's VIP manager; false while there is none or before the
    // first membership frame.
    static bool IsVIPActive();
    bool IsActive() const { return _isVIPActive; }

    void OnDestroy() override;

private:
    Networking::NetworkEmitter _networkEmitter;
    engine::Weak<ShopManager> _shopManager;
    bool _isVIPActive = false;
    static VIPManager* _current;
};

}  // namespace Trelvani
