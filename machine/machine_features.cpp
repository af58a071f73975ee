/*
 * Builds the slot machine's parts under the scene root, then hands the context's shared objects to
 * the machine and hooks it to the spin result message. Build has to run first, because it sets the
 * weak references that the other two steps read.
 */
#include "machine/machine_features.h"

#include "machine/general_animate_reward_manager.h"
#include "machine/machine_layout.h"
#include "machine/machine_manager.h"
#include "machine/spin_result_message.h"
#include "net/network_listener.h"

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
    // The reference gives null when the machine was not built or is already gone, and the wiring
    // is then skipped.
    if (auto* machine = _machine.get())
        machine->Construct(context.emitter, context.userModel, _reward.get(),
                           context.generalPopupManager);
}

void MachineFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                      const FeatureContext&) {
    // The spin result's handler keeps the last slot names it saw.
    listener.On<MessageTag::SpinResult>(Networking::SpinResultHandler(_machine.get()));
}

}  // namespace Trelvani
