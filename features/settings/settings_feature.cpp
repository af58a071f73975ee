/*
 * Builds the settings panel and the two controls that open it, then Construct hands the manager
 * the side menu event that both controls announce; Build must run first.
 */
#include "features/settings/settings_feature.h"

#include "scene_services/scene_services.h"
#include "scene_services/sidemenu_manager.h"
#include "shell/setting_manager.h"

namespace Trelvani {

void SettingsFeature::Build(FeatureScene& scene) {
    _manager = settings_layout::BuildSettingPanel(scene.root, scene.settingSO, scene.mainConfig);
    settings_layout::BuildSettingButton(scene.topBar);
    // Without scene services only the gear button opens the panel.
    if (scene.services)
        scene_services_layout::AddSideMenuEntry(scene.services->sideMenu, "setting", "PENGATURAN",
                                                2);
}

void SettingsFeature::Construct(const FeatureContext&) {
    if (auto* manager = _manager.get()) manager->Construct(SidemenuManager::OnChooseSideMenu);
}

}  // namespace Trelvani
