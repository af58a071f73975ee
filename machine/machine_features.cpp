#include "machine/machine_features.h"

#include "machine/general_animate_reward_manager.h"
#include "machine/machine_layout.h"
#include "machine/machine_manager.h"
#include "machine/spin_result_message.h"
#include "net/network_listener.h"
#include "player/coin_view.h"
#include "player/recharge_data_message.h"
#include "player/recharge_manager.h"
#include "player/shield_view.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void MachineFeature::Build(FeatureScene& scene) {
    MachineManager* machine =
        machine_layout::BuildMachine(scene.root, 0, 168, scene.userCredentialSO);
    machine->_energyBarView = machine_layout::BuildEnergyBar(scene.root);
    machine_layout::BuildCoinsParticleFX(scene.root);
    machine->_bajakView = machine_layout::BuildBajakView(scene.root, scene.gallery);
    _machine = machine;
    _reward = machine_layout::BuildAnimateReward(scene.root, scene.gallery);
}

void MachineFeature::Construct(const FeatureContext& context) {
    if (auto* machine = _machine.get())
        machine->Construct(context.emitter, context.userModel, _reward.get(),
                           context.generalPopupManager);
}

void MachineFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                      const FeatureContext&) {
    // The spin result's handler keeps the last slot names it saw.
    listener.On<MessageTag::SpinResult>(Networking::SpinResultHandler(_machine.get()));
}

void RechargeFeature::Build(FeatureScene& scene) {
    _recharge = machine_layout::BuildRechargeBadge(scene.root);
}

void RechargeFeature::Construct(const FeatureContext& context) {
    if (auto* recharge = _recharge.get()) recharge->Construct(context.emitter, context.userModel);
}

void RechargeFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                       const FeatureContext& context) {
    listener.On<MessageTag::RechargeEnergyData>(
        Networking::RechargeDataHandler{context.rechargeData});
}

void CoinViewFeature::Build(FeatureScene& scene) {
    _coinView = machine_layout::BuildCoinView(scene.topBar, 116, 24);
}

void CoinViewFeature::Construct(const FeatureContext&) {
    if (auto* view = _coinView.get()) view->Construct(0);
}

void ShieldViewFeature::Build(FeatureScene& scene) {
    _shieldView = machine_layout::BuildShieldView(scene.topBar, 364, 24);
}

void ShieldViewFeature::Construct(const FeatureContext&) {
    if (auto* view = _shieldView.get()) view->Construct(0);
}

}  // namespace Trelvani
