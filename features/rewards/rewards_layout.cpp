// The reward popups' node trees, in canvas units from the parent's top-left corner.
#include "engine/node.h"
#include "engine/widgets.h"
#include "features/rewards/general_animate_reward_manager.h"
#include "features/rewards/general_reward_manager.h"
#include "features/rewards/rewards_feature.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::rewards_layout {

using engine::Color;
using engine::Node;
using engine::TextAnchor;
using namespace layout;

// Both popups lie over the features' panels and under the message popup.
GeneralAnimateRewardManager* BuildAnimateReward(Node* root, const SpritesGallerySO* gallery) {
    // The manager sits on the overlay and the visible parts on a child panel, so hiding the popup
    // leaves the manager's own node active.
    Node* node = AddOverlay(root, Overlay::Panels, "GeneralAnimateRewardManager");
    auto* manager = node->AddComponent<GeneralAnimateRewardManager>();
    Node* panel = Fill(node, "Panel");
    // The pictures take no pointer hits, so they do not block taps on what lies beneath. Burst and
    // item share the centre (360, 450): 160 + 400 / 2 and 260 + 200 / 2 across, 250 + 200 and 350
    // + 100 down.
    AddImage(Place(panel, "Burst", 160, 250, 400, 400), "game/reward_burst")->raycastTarget = false;
    manager->_itemImage =
        AddImage(Place(panel, "ItemImage", 260, 350, 200, 200), "game/shield_icon");
    manager->_itemImage->raycastTarget = false;
    AddImage(Place(panel, "Badge", 400, 340, 96, 96), "game/badge")->raycastTarget = false;
    // Uses the badge's own rectangle, which centres the amount on it.
    manager->_badgeText = AddText(Place(panel, "BadgeText", 400, 340, 96, 96), "", 40,
                                  TextAnchor::MiddleCenter, Color::White(), true);
    panel->SetActive(false);
    manager->_panel = panel;
    manager->_spritesGallerySO = gallery;
    return manager;
}

// No close button is added here, since the manager's Update closes the panel on a primary press.
GeneralRewardManager* BuildGeneralReward(Node* root, const SpritesGallerySO* gallery) {
    Node* node = AddOverlay(root, Overlay::Panels, "GeneralRewardManager");
    auto* manager = node->AddComponent<GeneralRewardManager>();
    auto [panel, window] = AddModal(node, "Panel", 80, 360, 560, 560);
    AddText(Place(window, "Title", 0, 30, 560, 60), "HADIAH!", 44, TextAnchor::MiddleCenter,
            palette::kGold, true);
    // Positions count from the window's corner: burst and item are both centred at (280, 240), and
    // 280 is half the window's width of 560.
    AddImage(Place(window, "Burst", 130, 90, 300, 300), "game/reward_burst");
    // The coin stays until ShowReward sets another sprite, which needs the gallery assigned below.
    manager->_itemImage = AddImage(Place(window, "ItemImage", 200, 160, 160, 160), "game/coin");
    manager->_badgeText = AddText(Place(window, "BadgeText", 40, 350, 480, 60), "", 40,
                                  TextAnchor::MiddleCenter, palette::kGold, true);
    manager->_rewardText = AddText(Place(window, "RewardText", 40, 420, 480, 110), "", 28,
                                   TextAnchor::MiddleCenter, palette::kCream);
    manager->_panel = panel;
    manager->_spritesGallerySO = gallery;
    return manager;
}

}  // namespace Trelvani::rewards_layout
