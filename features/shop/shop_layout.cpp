// The shop's node trees, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/scroll_rect.h"
#include "engine/gfx/widgets.h"
#include "features/shop/shop_feature.h"
#include "features/shop/shop_manager.h"
#include "features/shop/shop_view.h"
#include "ui/int_extensions.h"
#include "ui/layout_kit.h"
#include "ui/list_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::shop_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

namespace {

// One card: picture at the left, title, description and price, the buy button at the right and
// the label tag over the picture's corner.
Node* BuildCard(Node* parent, const std::string& name) {
    Node* row = Place(parent, name, 0, 0, 600, 170);
    AddImage(row, "game/pill", true);
    auto* item = row->AddComponent<ShopItemView>();
    item->_spritesStore = &ShopSpritesGallery();
    item->_iconImage = AddImage(Place(row, "IconImage", 16, 20, 130, 130), "game/coin");
    item->_itemNameText = AddText(Place(row, "ItemNameText", 160, 14, 260, 50), "", 30,
                                  TextAnchor::MiddleLeft, palette::kGold, true);
    // The box is 50 units high for text of size 30, so a long product name has to stay on one
    // line.
    item->_itemNameText.get()->wrap = false;
    item->_descriptionText = AddText(Place(row, "DescriptionText", 160, 64, 260, 90), "", 22,
                                     TextAnchor::UpperLeft, palette::kCream);
    // The texts end at 160 + 260 = 420, which leaves 10 units before the button.
    Node* buy = Place(row, "BuyButton", 430, 40, 156, 90);
    item->_buyBtn = AddButton(buy, "game/button_gold", "", 26);
    item->_priceText = AddText(Place(buy, "PriceText", 0, 0, 156, 90), "", 23,
                               TextAnchor::MiddleCenter, palette::kInk, true);
    // The price covers the whole button (156 by 90), so it must let presses through to the button
    // under it.
    item->_priceText.get()->raycastTarget = false;
    Node* tag = Place(row, "LabelTag", 4, 4, 120, 40);
    AddImage(tag, "game/button_red", true);
    item->_labelText = AddText(Place(tag, "LabelText", 0, 0, 120, 40), "", 20,
                               TextAnchor::MiddleCenter, palette::kCream, true);
    // The tag's node is kept besides its text, so the red tag can be switched as a whole for
    // products whose labelStr is empty.
    item->_labelTag = tag;
    return row;
}

}  // namespace

// Builds everything hidden or shown by the manager and returns it with its references set but no
// listeners attached; those come in ShopManager::Construct, which must therefore run after this.
ShopManager* BuildShop(Node* root, Node* deck) {
    Node* node = AddOverlay(root, Overlay::Panels, "ShopManager");
    auto* manager = node->AddComponent<ShopManager>();

    GeneralPanel panel = AddGeneralPanel(node, "ShopView", 40, 120, 640, 1040);
    auto* view = panel.panel->AddComponent<ShopView>();
    AddText(Place(panel.window, "Title", 0, 24, 640, 70), "TOKO", 48, TextAnchor::MiddleCenter,
            palette::kGold, true);
    AddCloseButton(panel.window, panel.animation, 560, 20, 60, 60, "game/button_red", "X", 32);
    // The list spans 20 to 620 of the 640 wide window, so its width matches the 600 of a card.
    RowList* list = AddScrollList(panel.window, "ShopItemList", 20, 110, 600, 900, VerticalRows(14),
                                  "ShopItemView", BuildCard);
    view->_panel = panel.panel;
    view->_contentParent = list;
    // The scroll rect sits on the same node as the row list, so it is fetched from there.
    view->_scrollRect = list->node()->GetComponent<engine::ScrollRect>();
    manager->_shopView = view;

    // The starter pack's offer.
    Modal offer = AddModal(node, "PaketPemulaHematPanel", 80, 300, 560, 680);
    // The title keeps clear of the close button at the window's top right.
    AddText(Place(offer.window, "Title", 20, 24, 440, 70), "PAKET PEMULA HEMAT", 34,
            TextAnchor::MiddleCenter, palette::kGold, true);
    // Centred by hand: (560 - 240) / 2 = 160. A change of the window's width means new x values
    // here and for the buy button, (560 - 260) / 2 = 150.
    AddImage(Place(offer.window, "Chest", 160, 110, 240, 240), "game/shop_chest");
    AddText(Place(offer.window, "DetailText", 40, 360, 480, 110),
            "100.000 koin, 100 energi dan 3 palu. Hanya sekali!", 28, TextAnchor::MiddleCenter,
            palette::kCream);
    // The amount is written out here and not read from the catalogue, so it has to be changed
    // together with the price of "paket_pemula_20k"; the same goes for the contents in the text
    // above.
    AddText(Place(offer.window, "PriceText", 40, 470, 480, 60), IntExtensions::ToPriceString(20000),
            36, TextAnchor::MiddleCenter, palette::kGold, true);
    manager->_paketPemulaHematBtn =
        AddButton(Place(offer.window, "PaketPemulaHematButton", 150, 550, 260, 100),
                  "game/button_gold", "BELI", 36);
    AddCloseButton(offer.window, offer.panel, 480, 20, 60, 60, "game/button_red", "X", 32);
    manager->_paketPemulaHematPanel = offer.panel;

    // Without a deck both button references stay empty. The manager checks them before use, so the
    // shop can then still be opened from the side menu or by the load action.
    if (deck) {
        manager->_shopButton =
            AddButton(Place(deck, "ShopButton", 300, 24, 120, 96), "game/button_gold", "TOKO", 28);
        Node* icon = Place(deck, "PaketPemulaHematIconButton", 584, 150, 112, 112);
        manager->_paketPemulaHematIconBtn = AddButton(icon, "game/shop_chest", "");
        // Shown once the back end reports the pack as not bought yet.
        icon->SetActive(false);
    }
    return manager;
}

}  // namespace Trelvani::shop_layout
