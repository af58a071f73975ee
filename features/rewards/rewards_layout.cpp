// The reward popups' node trees, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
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

// The announced reward lies over the features' panels and under the message popup.
GeneralRewardManager* BuildGeneralReward(Node* root, const SpritesGallerySO* gallery) {
    Node* node = AddOverlay(root, Overlay::Panels, "GeneralRewardManager");
    auto* manager = node->AddComponent<GeneralRewardManager>();
    // `panel` is the node that is shown and hidden, while `window` is the parent of the content
    // and the origin of its coordinates.
    auto [panel, window] = AddModal(node, "Panel", 80, 360, 560, 560);
    AddText(Place(window, "Title", 0, 30, 560, 60), "HADIAH!", 44, TextAnchor::MiddleCenter,
            palette::kGold, true);
    // Burst and item share one centre: 130 + 150 = 200 + 80 = 280 across, and 90 + 150 = 160 + 80
    // = 240 down.
    AddImage(Place(window, "Burst", 130, 90, 300, 300), "game/reward_burst");
    // The coin is only the starting sprite; ShowReward replaces it with the gallery's picture, or
    // leaves it when no gallery is set.
    manager->_itemImage = AddImage(Place(window, "ItemImage", 200, 160, 160, 160), "game/coin");
    manager->_badgeText = AddText(Place(window, "BadgeText", 40, 350, 480, 60), "", 40,
                                  TextAnchor::MiddleCenter, palette::kGold, true);
    manager->_rewardText = AddText(Place(window, "RewardText", 40, 420, 480, 110), "", 28,
                                   TextAnchor::MiddleCenter, palette::kCream);
    // No close button is needed, since GeneralRewardManager::Update closes this node on a press.
    manager->_panel = panel;
    manager->_spritesGallerySO = gallery;
    return manager;
}

}  // namespace Trelvani::rewards_layout
