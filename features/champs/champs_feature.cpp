/*
 * Starts the feature in two steps: Build creates the nodes and gives the manager its configuration
 * and credentials, then Construct supplies its services. Construct does nothing without a live
 * manager from Build.
 */
#include "features/champs/champs_feature.h"

#include "features/champs/champ_manager.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

void ChampsFeature::Build(FeatureScene& scene) {
    ChampManager* manager = champs_layout::BuildChamps(scene.root, scene.deck);
    manager->_mainConfig = scene.mainConfig;
    manager->_userCredential = scene.userCredentialSO;
    _manager = manager;
}

void ChampsFeature::Construct(const FeatureContext& context) {
    if (auto* manager = _manager.get())
        manager->Construct(context.emitter, context.loadingManager, context.generalPopupManager);
}

}  // namespace Trelvani
