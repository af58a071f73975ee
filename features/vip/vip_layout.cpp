// The VIP membership's node trees, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "features/vip/vip_feature.h"
#include "features/vip/vip_manager.h"
#include "ui/int_extensions.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::vip_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

// Builds the two panels under the overlay, then the deck's widgets if there is a deck. The
// purchase button and the two deck icons get no click action here: VIPManager::Construct binds
// them, so the widgets must be stored in the manager before it runs.
VIPManager* BuildVip(Node* root, Node* deck) {
    Node* node = AddOverlay(root, Overlay::Panels, "VIPManager");
    auto* manager = node->AddComponent<VIPManager>();

    // A modal has two nodes: content is placed in the window, while the panel is the node the
    // manager shows and hides.
    Modal popup = AddModal(node, "VipPopup", 80, 320, 560, 640);
    AddText(Place(popup.window, "Title", 0, 24, 560, 70), "VIP BAJAK LAUT", 42,
            TextAnchor::MiddleCenter, palette::kGold, true);
    AddImage(Place(popup.window, "Badge", 200, 110, 160, 160), "game/vip_badge");
    AddText(Place(popup.window, "DetailText", 40, 290, 480, 130),
            "Jadi anggota VIP selama 30 hari dan dapatkan hadiah bajak lebih besar!", 28,
            TextAnchor::MiddleCenter, palette::kCream);
    // This amount is only a label. The purchase request carries the manager's vipShopItemid and no
    // price.
    AddText(Place(popup.window, "PriceText", 40, 420, 480, 60), IntExtensions::ToPriceString(49000),
            36, TextAnchor::MiddleCenter, palette::kGold, true);
    manager->_vipPurchaseBtn =
        AddButton(Place(popup.window, "VipPurchaseButton", 140, 510, 280, 100), "game/button_gold",
                  "BELI VIP", 34);
    AddCloseButton(popup.window, popup.panel, 480, 20, 60, 60, "game/button_red", "X", 32);
    manager->_vipPopup = popup.panel;

    Modal status = AddModal(node, "VipStatusPanel", 80, 420, 560, 420);
    AddText(Place(status.window, "Title", 0, 24, 560, 70), "KAMU ANGGOTA VIP", 40,
            TextAnchor::MiddleCenter, palette::kGold, true);
    AddImage(Place(status.window, "Badge", 210, 110, 140, 140), "game/vip_badge");
    AddText(Place(status.window, "DetailText", 40, 260, 480, 120),
            "Hadiah bajakmu lebih besar selama masa VIP.", 28, TextAnchor::MiddleCenter,
            palette::kCream);
    AddCloseButton(status.window, status.panel, 480, 20, 60, 60, "game/button_red", "X", 32);
    manager->_vipStatusPanel = status.panel;

    if (deck) {
        // The deck's second row: the badge, with the expiry beside it while a membership runs.
        manager->_vipPopupIcon =
            AddButton(Place(deck, "VIPPopupButton", 300, 150, 112, 112), "game/vip_badge", "");
        // Takes exactly the same place as the offer icon, so only one of the two may be active at
        // a time; RefreshVIPMemberData keeps to that.
        manager->_vipStatusIcon =
            AddButton(Place(deck, "VIPStatusButton", 300, 150, 112, 112), "game/vip_badge", "");
        // Until the first membership message arrives, the deck shows the offer icon and neither
        // the status icon nor the expiry.
        manager->_vipStatusIcon.get()->node()->SetActive(false);
        // Starts at the icon's right edge, 300 + 112 = 412, and shares its vertical centre: 156 +
        // 50 = 150 + 56 = 206.
        manager->_vipExpiredText = AddText(Place(deck, "VipExpiredText", 412, 156, 168, 100), "",
                                           20, TextAnchor::MiddleCenter, palette::kGold, true);
        // The text is for display only and must not take clicks on the deck.
        manager->_vipExpiredText.get()->raycastTarget = false;
        manager->_vipExpiredText.get()->node()->SetActive(false);
    }
    return manager;
}

}  // namespace Trelvani::vip_layout
