/*
 * Builds the settings panel and the gear button, then hands the panel's manager the side menu's
 * choice event; Build has to come first, as it fills the handle Construct uses.
 */
#include "features/settings/settings_feature.h"

#include "features/notifications/sidemenu_manager.h"
#include "shell/setting_manager.h"

namespace Trelvani {

void SettingsFeature::Build(FeatureScene& scene) {
    _manager = settings_layout::BuildSettingPanel(scene.root, scene.settingSO, scene.mainConfig);
    settings_layout::BuildSettingButton(scene.topBar);
}

void SettingsFeature::Construct(const FeatureContext&) {
    if (auto* manager = _manager.get()) manager->Construct(SidemenuManager::OnChooseSideMenu);
}

}  // namespace Trelvani
