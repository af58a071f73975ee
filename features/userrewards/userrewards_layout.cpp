// The pending rewards' node trees, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "features/userrewards/user_rewards_manager.h"
#include "features/userrewards/userrewards_feature.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::userrewards_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

// Stores the created widgets straight in the view and the manager, so neither gets them by
// searching the tree. With a null deck only the overlay is built, and _countBadge and _countText
// are not assigned here.
UserRewardsManager* BuildUserRewards(Node* root, Node* deck, const SpritesGallerySO* gallery) {
    Node* node = AddOverlay(root, Overlay::Panels, "UserRewardsManager");
    auto* manager = node->AddComponent<UserRewardsManager>();
    Node* viewNode = Fill(node, "UserRewardsView");
    auto* view = viewNode->AddComponent<UserRewardsView>();

    // The window is 560 wide, so a child is centred when its x is half the width it leaves free:
    // the claim button, 280 wide, sits at (560 - 280) / 2 = 140.
    auto [panel, window] = AddModal(viewNode, "Panel", 80, 300, 560, 680);
    AddImage(Place(window, "Chest", 20, -70, 140, 140), "game/treasure_chest");
    AddText(Place(window, "Title", 140, 30, 280, 60), "HADIAHMU", 44, TextAnchor::MiddleCenter,
            palette::kGold, true);
    AddCloseButton(window, panel, 480, 20, 60, 60, "game/button_red", "X", 32);
    AddImage(Place(window, "Burst", 130, 100, 300, 300), "game/reward_burst");
    view->_itemImage = AddImage(Place(window, "ItemImage", 200, 170, 160, 160), "game/coin");
    view->_badgeText = AddText(Place(window, "BadgeText", 40, 400, 480, 60), "", 44,
                               TextAnchor::MiddleCenter, palette::kGold, true);
    view->_rewardText = AddText(Place(window, "RewardText", 40, 460, 480, 90), "", 28,
                                TextAnchor::MiddleCenter, palette::kCream);
    // The click holds the view weakly, so a click that arrives after the view has gone does
    // nothing.
    AddClickButton(window, "Claim", 140, 566, 280, 90, "game/button_gold", "AMBIL", 36,
                   [v = engine::Weak<UserRewardsView>(view)] {
                       if (auto* target = v.get()) target->ClickClaim();
                   });
    view->_panel = panel;
    view->_spritesGallerySO = gallery;
    manager->_userRewardsView = view;

    if (deck) {
        Node* button = Place(deck, "UserRewardsButton", 160, 24, 120, 96);
        // The button's own label is empty because the icon and text are separate children; their
        // raycastTarget is off so that they don't take the click meant for the button.
        AddButton(button, "game/button_gold", "", 28);
        AddImage(Place(button, "Icon", 24, 4, 72, 72), "game/treasure_chest")->raycastTarget =
            false;
        AddText(Place(button, "Label", 0, 66, 120, 30), "HADIAH", 22, TextAnchor::MiddleCenter,
                palette::kInk, true)
            ->raycastTarget = false;
        // The badge overhangs the button's corner: it ends at 84 + 48 = 132 on a button 120 wide,
        // and starts 14 above its top.
        Node* badge = Place(button, "CountBadge", 84, -14, 48, 48);
        AddImage(badge, "game/badge")->raycastTarget = false;
        engine::Text* count = AddText(Fill(badge, "CountText"), "0", 24, TextAnchor::MiddleCenter,
                                      engine::Color::White(), true);
        count->raycastTarget = false;
        count->wrap = false;
        // Hidden from the start, so the placeholder "0" isn't seen before the badge is switched
        // on.
        badge->SetActive(false);
        BindClick(deck, "UserRewards", [m = engine::Weak<UserRewardsManager>(manager)] {
            if (auto* target = m.get()) target->OpenRewards();
        });
        manager->_countBadge = badge;
        manager->_countText = count;
    }
    return manager;
}

}  // namespace Trelvani::userrewards_layout
