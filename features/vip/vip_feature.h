#pragma once
// VIP membership: in the deck, the offer icon "VIPPopupButton" and (while a member) the status
// icon "VIPStatusButton" with the expiry text "VipExpiredText"; the "VIPManager" overlay holds the
// offer popup "VipPopup" (its "VipPurchaseButton") and the status panel "VipStatusPanel".
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class VIPManager;

namespace vip_layout {
VIPManager* BuildVip(engine::Node* root, engine::Node* deck);
}  // namespace vip_layout

class VIPFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "vip"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<VIPManager> _manager;
};

}  // namespace Trelvani
