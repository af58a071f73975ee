// The follow button's node tree, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "features/onetime/onetime_feature.h"
#include "features/onetime/onetime_reward_manager.h"
#include "services/social/link_buttons.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"

namespace Trelvani::onetime_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

OnetimeRewardManager* BuildOnetimeReward(Node* deck, const MainConfig* mainConfig) {
    Node* node = Place(deck, "OnetimeRewardManager", 440, 24, 120, 96);
    auto* manager = node->AddComponent<OnetimeRewardManager>();
    Node* buttonNode = Place(node, "FollowIGRewardButton", 0, 0, 120, 96);
    AddButton(buttonNode, "game/button_red", "", 28);
    AddImage(Place(buttonNode, "Icon", 28, 2, 64, 64), "game/follow_flag");
    AddText(Place(buttonNode, "Label", 0, 62, 120, 32), "FOLLOW", 22, TextAnchor::MiddleCenter,
            palette::kCream, true);
    // Opens the official account page; the reward button queues the claim and hides itself.
    buttonNode->AddComponent<InstagramBtn>()->_mainConfig = mainConfig;
    manager->_followIGRewardButton = buttonNode->AddComponent<FollowIGRewardButton>();
    // Shown once the back end says the reward is still to be claimed.
    buttonNode->SetActive(false);
    return manager;
}

}  // namespace Trelvani::onetime_layout
