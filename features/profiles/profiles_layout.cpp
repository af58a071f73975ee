// The top bar's avatar, in canvas units from the top bar's top-left corner.
#include "engine/node.h"
#include "engine/widgets.h"
#include "features/profiles/profiles_feature.h"
#include "ui/layout_kit.h"

namespace Trelvani::profiles_layout {

using namespace layout;

engine::Image* BuildAvatar(engine::Node* topBar) {
    AddImage(Place(topBar, "AvatarFrame", 12, 10, 92, 92), "game/avatar_frame");
    // Inside the frame's ring: a square picture fits the inner circle.
    return AddImage(Place(topBar, "AvatarImage", 28, 26, 60, 60), "game/avatar_placeholder");
}

}  // namespace Trelvani::profiles_layout
