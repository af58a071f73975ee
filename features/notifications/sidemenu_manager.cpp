/*
 * Gives the class-wide menu event the one definition it needs.
 */
#include "features/notifications/sidemenu_manager.h"

namespace Trelvani {

engine::Event<const std::string&> SidemenuManager::OnChooseSideMenu;

}  // namespace Trelvani
