/*
 * Puts the energy badge, the coin counter and the shield icons into the game scene. Each feature
 * builds its widget in Build and keeps a weak reference to it, which Construct uses to start the
 * widget, or does nothing if it is gone; Build therefore has to come first.
 */
#include "features/counters/counters_feature.h"

#include "net/network_listener.h"
#include "player/coin_view.h"
#include "player/recharge_data_message.h"
#include "player/recharge_manager.h"
#include "player/shield_view.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void EnergyRefillFeature::Build(FeatureScene& scene) {
    _recharge = counters_layout::BuildRechargeBadge(scene.root);
}

void EnergyRefillFeature::Construct(const FeatureContext& context) {
    if (auto* recharge = _recharge.get()) recharge->Construct(context.emitter, context.userModel);
}

void EnergyRefillFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                           const FeatureContext& context) {
    // The handler is given only the shared RechargeData, not the badge, so it does not depend on
    // the badge's lifetime.
    listener.On<MessageTag::RechargeEnergyData>(
        Networking::RechargeDataHandler{context.rechargeData});
}

void CoinCounterFeature::Build(FeatureScene& scene) {
    _coinView = counters_layout::BuildCoinView(scene.topBar, 116, 24);
}

void CoinCounterFeature::Construct(const FeatureContext&) {
    if (auto* view = _coinView.get()) view->Construct(0);
}

void ShieldIconsFeature::Build(FeatureScene& scene) {
    _shieldView = counters_layout::BuildShieldView(scene.topBar, 364, 24);
}

void ShieldIconsFeature::Construct(const FeatureContext&) {
    if (auto* view = _shieldView.get()) view->Construct(0);
}

}  // namespace Trelvani
