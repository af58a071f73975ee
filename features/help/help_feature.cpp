/*
 * Builds the help panel with its side-menu entry, then connects its manager to the side menu's
 * choice event.
 */
#include "features/help/help_feature.h"

#include "features/help/help_manager.h"
#include "scene_services/scene_services.h"
#include "scene_services/sidemenu_manager.h"

namespace Trelvani {

void HelpFeature::Build(FeatureScene& scene) {
    _manager = help_layout::BuildHelpPanel(scene.root);
    // HelpManager compares the chosen menu name with this same "help", so both must change
    // together.
    if (scene.services)
        scene_services_layout::AddSideMenuEntry(scene.services->sideMenu, "help", "BANTUAN", 3);
}

void HelpFeature::Construct(const FeatureContext&) {
    if (auto* manager = _manager.get()) manager->Construct(SidemenuManager::OnChooseSideMenu);
}

}  // namespace Trelvani
