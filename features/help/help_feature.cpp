/*
 * Builds the help panel, then gives its manager the side menu's choice event; Construct does
 * nothing unless Build stored a manager.
 */
#include "features/help/help_feature.h"

#include "features/help/help_manager.h"
#include "features/notifications/sidemenu_manager.h"

namespace Trelvani {

void HelpFeature::Build(FeatureScene& scene) { _manager = help_layout::BuildHelpPanel(scene.root); }

void HelpFeature::Construct(const FeatureContext&) {
    if (auto* manager = _manager.get()) manager->Construct(SidemenuManager::OnChooseSideMenu);
}

}  // namespace Trelvani
