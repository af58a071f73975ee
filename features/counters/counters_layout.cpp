// The counters' node trees, in canvas units from the parent's top-left corner.
#include <string>

#include "engine/core/node.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/widgets.h"
#include "features/counters/counters_feature.h"
#include "player/coin_view.h"
#include "player/recharge_manager.h"
#include "player/shield_view.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"

namespace Trelvani::counters_layout {

using engine::Node;
using engine::TextAnchor;
using palette::kCream;
using namespace layout;

// Builds the node trees of the three counters and wires their child nodes into the components that
// drive them. Each builder places a root node under the given parent, adds the component, fills in
// the component's fields and returns it. What must not show at first, the refill badge and the
// shield icons, is switched off here.
RechargeManager* BuildRechargeBadge(Node* parent) {
    Node* rechargeNode = Place(parent, "RechargeManager", 444, 120, 264, 40);
    auto* recharge = rechargeNode->AddComponent<RechargeManager>();
    Node* rechargeIcon = Fill(rechargeNode, "RechargeIcon");
    AddDecoration(rechargeIcon, "game/pill");
    engine::Text* countdown = AddText(Fill(rechargeIcon, "CountdownText"), "", 18,
                                      TextAnchor::MiddleCenter, kCream, true);
    countdown->wrap = false;
    recharge->_countdownText = countdown;
    // Only the child icon is hidden; the node that carries RechargeManager is left active.
    rechargeIcon->SetActive(false);
    recharge->_rechargeIcon = rechargeIcon;
    return recharge;
}

CoinView* BuildCoinView(Node* parent, float x, float y) {
    Node* root = Place(parent, "CoinView", x, y, 240, 64);
    AddDecoration(root, "game/pill");
    auto* view = root->AddComponent<CoinView>();
    // The 72-unit coin overhangs the 64-unit pill by 6 on the left and 4 above and below.
    AddDecoration(Place(root, "Icon", -6, -4, 72, 72), "game/coin");
    auto* text = AddText(Place(root, "CoinText", 62, 0, 166, 64), "0", 26, TextAnchor::MiddleRight,
                         kCream, true);
    text->wrap = false;
    view->_coinText = text;
    return view;
}

ShieldView* BuildShieldView(Node* parent, float x, float y) {
    Node* root = Place(parent, "ShieldView", x, y, 200, 64);
    auto* view = root->AddComponent<ShieldView>();
    for (int i = 0; i < 3; ++i) {
        // Gives 4, 70 and 136, so the third 60-unit slot ends at 196 of the 200 units.
        const float sx = 4 + i * 66.f;
        AddDecoration(Place(root, "Slot#" + std::to_string(i), sx, 2, 60, 60), "game/shield_slot");
        Node* icon = Place(root, "Shields#" + std::to_string(i), sx, 2, 60, 60);
        AddDecoration(icon, "game/shield_icon");
        icon->AddComponent<ShieldIcon>();
        icon->SetActive(false);
        // Appended in loop order, so the index in _shields matches the number in the node's name
        // and the slot underneath.
        view->_shields.emplace_back(icon);
    }
    view->_shieldPlacementSfx = counters_sounds::ShieldPlacement();
    return view;
}

}  // namespace Trelvani::counters_layout
