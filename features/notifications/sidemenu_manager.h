#pragma once
// The game scene's side menu. Choosing an entry announces its menu name ("profile", "shop",
// "setting", "help", "notification", "para-bintang") to every listener; each feature opens its
// own panel for its name.
#include <string>

#include "engine/component.h"
#include "engine/event.h"

namespace Trelvani {

class SidemenuManager : public engine::Component {
    NARVO_COMPONENT(SidemenuManager)
public:
    // Class-wide, with the chosen menu name.
    static engine::Event<const std::string&> OnChooseSideMenu;
};

}  // namespace Trelvani
