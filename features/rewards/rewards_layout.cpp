// The reward popups' node trees, in canvas units from the parent's top-left corner.
#include "engine/node.h"
#include "engine/widgets.h"
#include "features/rewards/general_animate_reward_manager.h"
#include "features/rewards/general_reward_manager.h"
#include "features/rewards/rewards_feature.h"
#include "ui/layout_kit.h"

namespace Trelvani::rewards_layout {

using engine::Color;
using engine::Node;
using engine::TextAnchor;
using namespace layout;

GeneralAnimateRewardManager* BuildAnimateReward(Node* parent, const SpritesGallerySO* gallery) {
    Node* node = Fill(parent, "GeneralAnimateRewardManager");
    auto* manager = node->AddComponent<GeneralAnimateRewardManager>();
    Node* panel = Fill(node, "Panel");
    AddImage(Place(panel, "Burst", 160, 250, 400, 400), "game/reward_burst")->raycastTarget = false;
    manager->_itemImage = AddImage(Place(panel, "ItemImage", 260, 350, 200, 200), "game/shield_icon");
    manager->_itemImage->raycastTarget = false;
    AddImage(Place(panel, "Badge", 400, 340, 96, 96), "game/badge")->raycastTarget = false;
    manager->_badgeText = AddText(Place(panel, "BadgeText", 400, 340, 96, 96), "", 40,
                                  TextAnchor::MiddleCenter, Color::White(), true);
    panel->SetActive(false);
    manager->_panel = panel;
    manager->_spritesGallerySO = gallery;
    return manager;
}

GeneralRewardManager* BuildGeneralReward(Node* parent, const SpritesGallerySO* gallery) {
    Node* node = Fill(parent, "GeneralRewardManager");
    auto* manager = node->AddComponent<GeneralRewardManager>();
    Node* panel = Fill(node, "Panel");
    AddImage(panel, "game/dim");
    Node* window = Place(panel, "Window", 80, 360, 560, 560);
    AddImage(window, "game/popup", true);
    AddText(Place(window, "Title", 0, 30, 560, 60), "HADIAH!", 44, TextAnchor::MiddleCenter,
            Color::Rgb(0xffd86b), true);
    AddImage(Place(window, "Burst", 130, 90, 300, 300), "game/reward_burst");
    manager->_itemImage = AddImage(Place(window, "ItemImage", 200, 160, 160, 160), "game/coin");
    manager->_badgeText = AddText(Place(window, "BadgeText", 40, 350, 480, 60), "", 40,
                                  TextAnchor::MiddleCenter, Color::Rgb(0xffd86b), true);
    manager->_rewardText = AddText(Place(window, "RewardText", 40, 420, 480, 110), "", 28,
                                   TextAnchor::MiddleCenter, Color::Rgb(0xfff4d6));
    panel->SetActive(false);
    manager->_panel = panel;
    manager->_spritesGallerySO = gallery;
    return manager;
}

}  // namespace Trelvani::rewards_layout
