// The magic cash feature's node trees, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "features/magiccash/falling_particles.h"
#include "features/magiccash/magic_cash_manager.h"
#include "features/magiccash/magic_cash_reward_view.h"
#include "features/magiccash/magic_cash_view.h"
#include "features/magiccash/magiccash_feature.h"
#include "features/magiccash/magiccash_sounds.h"
#include "scene_services/other_profile.h"
#include "ui/layout_kit.h"
#include "ui/list_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"
#include "ui/sprite_gallery.h"

namespace Trelvani::magiccash_layout {

using engine::Color;
using engine::Node;
using engine::TextAnchor;
using namespace layout;

namespace {

// The pictures of the pot's prizes and of the notices' icons.
const SpritesGallerySO& Gallery() {
    // Built once, on the first call, and kept until the program ends. Both views store its
    // address, so it must not become a local or a temporary.
    static const SpritesGallerySO gallery = [] {
        SpritesGallerySO g;
        // The fallback entry shares the key "magiccash" with the first listed item but has another
        // picture: the pot, not the cash.
        g._defaultItem = {"magiccash", "magiccash/pot"};
        g._spriteItems = {
            {"magiccash", "magiccash/cash"}, {"coin", "game/coinbag"},  {"energy", "game/energy"},
            {"shield", "game/shield_icon"},  {"hammer", "game/hammer"}, {"star", "game/star"},
        };
        return g;
    }();
    return gallery;
}

// Places a node and puts a text on it in one step. The defaults suit body text: cream,
// left-aligned and not bold; titles and amounts override them.
engine::Text* Label(Node* parent, const std::string& name, float x, float y, float w, float h,
                    const std::string& text, int size, Color color = palette::kCream,
                    TextAnchor anchor = TextAnchor::MiddleLeft, bool bold = false) {
    return AddText(Place(parent, name, x, y, w, h), text, size, anchor, color, bold);
}

// Builds the general panel and stores each widget that changes later in the view or the manager.
// Both components must exist before the call, because the fields are written as the widgets are
// made.
Node* BuildMainPanel(Node* viewNode, MagicCashView* view, MagicCashManager* manager) {
    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 40, 110, 640, 1060);
    Node* window = panel.window;
    // The banner spans y from -56 to 64, so it sticks out above the window and ends just where the
    // title begins.
    AddImage(Place(window, "Banner", 150, -56, 340, 120), "magiccash/banner");
    AddText(Place(window, "Title", 0, 64, 640, 56), "MAGIC CASH", 42, TextAnchor::MiddleCenter,
            palette::kGold, true);
    // General panels hand their animation to the close button; the pot picking, a modal, hands
    // over its panel node instead.
    AddCloseButton(window, panel.animation, 560, 20, 60, 60, "game/button_red", "X", 32);

    Node* plate = Place(window, "AmountPlate", 60, 126, 520, 100);
    AddImage(plate, "magiccash/amount_plate", true);
    Label(plate, "Currency", 30, 0, 90, 100, "Rp", 40, palette::kGold, TextAnchor::MiddleLeft,
          true);
    // Shows "0" until UpdateAmountText brings the first amount.
    view->_magicCashText = AddText(Place(plate, "MagicCashText", 100, 0, 400, 100), "0", 52,
                                   TextAnchor::MiddleCenter, palette::kGold, true);

    // The latest winner; a touch opens that player's bubble.
    Node* highlight = Place(window, "HighlightOtherProfileTrigger", 30, 240, 580, 190);
    AddImage(highlight, "game/pill", true);
    view->_highlightOtherProfileTrigger = highlight->AddComponent<OtherProfileTrigger>();
    AddImage(Place(highlight, "AvatarFrame", 14, 16, 158, 158), "game/avatar_frame");
    // The avatar is centred in its frame: (158 - 96) / 2 = 31, so 14 + 31 = 45 across and 16 + 31
    // = 47 down. Move both together.
    view->_highlightWinnerAvatarImage = AddImage(
        Place(highlight, "HighlightWinnerAvatarImage", 45, 47, 96, 96), "game/avatar_placeholder");
    // This text stands until SetupLatestWinner overwrites it; clearing the winner feed does not
    // bring it back.
    auto* detail =
        Label(highlight, "HighlightWinnerDetailText", 190, 12, 370, 110, "Belum ada pemenang", 24);
    // SetupLatestWinner wraps the name in a color tag, which would show as plain characters
    // without this.
    detail->richText = true;
    view->_highlightWinnerDetailText = detail;
    auto* amount = Label(highlight, "HighlightWinnerAmountText", 190, 122, 370, 56, "", 40,
                         palette::kGold, TextAnchor::MiddleLeft, true);
    amount->richText = true;
    view->_highlightWinnerAmountText = amount;

    // Counters and buttons share two columns, 30 to 310 and 330 to 610, which leaves a gap of 20
    // and equal margins of 30 in the 640 window.
    Node* hammers = Place(window, "Hammers", 30, 446, 280, 70);
    AddImage(hammers, "game/pill", true);
    AddImage(Place(hammers, "Icon", 6, 3, 64, 64), "game/hammer");
    view->_hammerText = Label(hammers, "HammerText", 80, 0, 180, 70, "0", 32, palette::kCream,
                              TextAnchor::MiddleRight, true);
    Node* stars = Place(window, "Stars", 330, 446, 280, 70);
    AddImage(stars, "game/pill", true);
    AddImage(Place(stars, "Icon", 6, 3, 64, 64), "game/star");
    view->_pointActivityText = Label(stars, "PointActivityText", 80, 0, 180, 70, "0", 32,
                                     palette::kCream, TextAnchor::MiddleRight, true);

    // The two buttons go to the manager, not to the view, and get no listener here.
    manager->_hammerBtn = AddButton(Place(window, "HammerButton", 30, 532, 280, 96),
                                    "game/button_gold", "BUKA POT", 32);
    manager->_hadiahkuBtn = AddButton(Place(window, "HadiahkuButton", 330, 532, 280, 96),
                                      "game/button_gold", "HADIAHKU", 32);

    Label(window, "WinnersTitle", 30, 640, 580, 40, "PEMENANG TERBARU", 26, palette::kGold,
          TextAnchor::MiddleLeft, true);
    // The visible height fits two rows exactly: 84 + 8 + 84 = 176. A change to the row height or
    // the gap calls for a new height here.
    RowList* winners =
        AddScrollList(window, "WinnersContent", 30, 682, 580, 176, VerticalRows(8),
                      "MagicCashWinnerItem", [](Node* parent, const std::string& name) {
                          // The list calls this builder for a row it needs. Position 0, 0 is the
                          // same for each row, as the arrangement is the list's work.
                          Node* row = Place(parent, name, 0, 0, 580, 84);
                          AddImage(row, "magiccash/row", true);
                          // AddWinner looks this component up on the row's own node and skips the
                          // fill when it is not there, so it must not move to a child.
                          auto* item = row->AddComponent<MagicCashWinnerItem>();
                          item->_avatarImage = AddImage(Place(row, "AvatarImage", 12, 10, 64, 64),
                                                        "game/avatar_placeholder");
                          item->_usernameText = Label(row, "UsernameText", 90, 6, 470, 36, "", 24,
                                                      palette::kGold, TextAnchor::MiddleLeft, true);
                          item->_contentText = Label(row, "ContentText", 90, 42, 470, 36, "", 22);
                          // The trigger sits on the row itself, so the row as a whole belongs to
                          // the winner; Setup gives it the username.
                          item->_otherProfileTrigger = row->AddComponent<OtherProfileTrigger>();
                          return row;
                      });
    // The label is a child of the window and not a row of the list. Its middle, 740 + 30 = 770, is
    // also the middle of the list, 682 + 88.
    winners->emptyState = Label(window, "WinnersEmptyText", 30, 740, 580, 60, "Belum ada pemenang",
                                24, palette::kCream, TextAnchor::MiddleCenter)
                              ->node();
    view->_winnersContent = winners;

    Label(window, "NotifsTitle", 30, 866, 580, 40, "KABAR MAGIC POT", 26, palette::kGold,
          TextAnchor::MiddleLeft, true);
    // One row of 76 and a gap of 6 leave 50 units, so the second notice is cut off, which hints
    // that the feed scrolls.
    RowList* notifs =
        AddScrollList(window, "NotifsContent", 30, 908, 580, 132, VerticalRows(6),
                      "MagicCashNotifItem", [](Node* parent, const std::string& name) {
                          Node* row = Place(parent, name, 0, 0, 580, 76);
                          AddImage(row, "magiccash/row", true);
                          auto* item = row->AddComponent<MagicCashNotifItem>();
                          // The placeholder is what a new row starts with; Setup then asks for the
                          // other player's avatar in the same image.
                          item->_iconImage = AddImage(Place(row, "IconImage", 10, 8, 60, 60),
                                                      "game/avatar_placeholder");
                          item->_contentText = Label(row, "ContentText", 84, 4, 484, 68, "", 20);
                          item->_otherProfileTrigger = row->AddComponent<OtherProfileTrigger>();
                          return row;
                      });
    notifs->emptyState = Label(window, "NotifsEmptyText", 30, 950, 580, 50, "Belum ada kabar", 24,
                               palette::kCream, TextAnchor::MiddleCenter)
                             ->node();
    view->_notifsContent = notifs;
    // The outer node is returned, not the window, because the view opens the panel by activating
    // this node.
    return panel.panel;
}

// Builds the picking with an empty grid. The pots themselves appear when MagicCashView::Construct
// asks the container for its rows.
Node* BuildPickPots(Node* viewNode, MagicCashView* view) {
    Modal modal = AddModal(viewNode, "PickPotsPanel", 50, 250, 620, 780);
    AddText(Place(modal.window, "Title", 0, 26, 620, 60), "PILIH MAGIC POT", 40,
            TextAnchor::MiddleCenter, palette::kGold, true);
    AddText(Place(modal.window, "Hint", 0, 86, 620, 40), "1 Palu membuka 1 pot", 26,
            TextAnchor::MiddleCenter, palette::kCream);
    AddCloseButton(modal.window, modal.panel, 540, 20, 60, 60, "game/button_red", "X", 32);
    // Sixteen pots make four rows of four: 4 * 130 + 3 * 10 = 550 of the 560 width, and 4 * 140 +
    // 3 * 10 = 590 of the 600 height. More pots would not fit.
    RowList* pots = AddRowList(modal.window, "MagicPotsContainer", 30, 140, 560, 600,
                               GridCells({130, 140}, {10, 10}, 4), "MagicPotBtn",
                               [](Node* parent, const std::string& name) {
                                   // The pot turns as a whole; its face is the button.
                                   Node* pot = Place(parent, name, 0, 0, 130, 140);
                                   AddButton(Fill(pot, "OpenMagicPotButton"), "magiccash/pot", "");
                                   // It belongs on the pot's root: PlayAnimation scales its own
                                   // node, which carries the face along, and Construct searches
                                   // the children for the button.
                                   pot->AddComponent<MagicPotBtn>();
                                   return pot;
                               });
    view->_magicPotsContainer = pots;
    return modal.panel;
}

// Builds the prize list in the same way as the feeds: a scroll list, a row builder and a label for
// the empty state, with the list handed to the view.
Node* BuildHadiahku(Node* viewNode, MagicCashView* view) {
    GeneralPanel panel = AddGeneralPanel(viewNode, "HadiahkuPanel", 40, 160, 640, 960);
    AddText(Place(panel.window, "Title", 0, 30, 640, 64), "HADIAHKU", 44, TextAnchor::MiddleCenter,
            palette::kGold, true);
    AddCloseButton(panel.window, panel.animation, 560, 20, 60, 60, "game/button_red", "X", 32);
    // Four rows take 4 * 170 + 3 * 12 = 716 of the 820 height, so a part of the fifth shows below
    // them.
    RowList* list = AddScrollList(
        panel.window, "HadiahkuContainer", 24, 110, 592, 820, VerticalRows(12), "HadiahkuListItem",
        [](Node* parent, const std::string& name) {
            Node* row = Place(parent, name, 0, 0, 592, 170);
            AddImage(row, "magiccash/row", true);
            auto* item = row->AddComponent<HadiahkuListItem>();
            // The picture is the same in each row, since a prize record carries four texts and no
            // icon name.
            AddImage(Place(row, "Icon", 14, 25, 120, 120), "magiccash/cash");
            item->_titleText = Label(row, "TitleText", 148, 10, 430, 44, "", 28, palette::kGold,
                                     TextAnchor::MiddleLeft, true);
            // The plate is not kept in the item, so it stays visible whatever the code is; the
            // announcement's plate is switched by its view.
            Node* codePlate = Place(row, "CodePlate", 148, 58, 430, 50);
            AddImage(codePlate, "magiccash/code_plate", true);
            item->_codeText = AddText(Place(codePlate, "CodeText", 0, 0, 430, 50), "", 28,
                                      TextAnchor::MiddleCenter, palette::kInk, true);
            // Date and status share a line: the date ends at 148 + 260 = 408, where the status
            // starts, and the status ends at 578, level with the title and the plate.
            item->_dateText = Label(row, "DateText", 148, 116, 260, 44, "", 22);
            item->_statusText = Label(row, "StatusText", 408, 116, 170, 44, "", 22, palette::kGold,
                                      TextAnchor::MiddleRight, true);
            return row;
        });
    list->emptyState = Label(panel.window, "EmptyText", 24, 440, 592, 60, "Belum ada hadiah", 28,
                             palette::kCream, TextAnchor::MiddleCenter)
                           ->node();
    view->_hadiahkuContainer = list;
    return panel.panel;
}

// Builds the announcement. Children added later to the panel lie over earlier ones, so the order
// here is also the depth: money rain, window, confetti, claim code.
MagicCashRewardView* BuildReward(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "MagicCashRewardView");
    // The view sits on the overlay node, outside the panel it shows and hides, so closing the
    // panel does not deactivate the view.
    auto* view = node->AddComponent<MagicCashRewardView>();
    Node* panel = AddDimmed(node, "Panel");
    // This component has to be on the panel node, because its OnDisable is what tells the view
    // that the panel was closed.
    panel->AddComponent<MagicCashRewardPanel>()->_view = view;

    // Added before the window, so the money falls behind it. It starts hidden, and ShowReward
    // turns it on for magic cash only.
    Node* rain = Fill(panel, "MoneyRain");
    rain->AddComponent<FallingParticles>();
    rain->SetActive(false);

    Node* window = AddWindow(panel, 70, 300, 580, 700);
    // Burst and icon share the centre 290, 110: 140 + 150 and -40 + 150 for the burst, 200 + 90
    // and 20 + 90 for the icon. As mere decoration, the burst takes no touches.
    AddImage(Place(window, "Burst", 140, -40, 300, 300), "game/reward_burst")->raycastTarget =
        false;
    view->_iconImage = AddImage(Place(window, "IconImage", 200, 20, 180, 180), "magiccash/cash");
    view->_rewardText = AddText(Place(window, "RewardText", 30, 270, 520, 110), "", 32,
                                TextAnchor::MiddleCenter, palette::kGold, true);
    Node* info = Place(window, "WinnerDetailInfo", 30, 470, 520, 100);
    AddText(info, "Simpan kode ini, lalu klaim hadiahmu lewat DM Instagram Narvo.", 24,
            TextAnchor::MiddleCenter, palette::kCream);
    // Hidden at the start; ShowReward hides it again for each prize and shows it only for magic
    // cash.
    info->SetActive(false);
    view->_winnerDetailInfo = info;
    // The button is given the whole panel and not just the window, so that the dimmed background
    // and the effects close with it.
    AddCloseButton(window, panel, 170, 590, 240, 90, "game/button_gold", "OK", 36);

    Node* confetti = Fill(panel, "Confetti");
    // The confetti sets its own pictures, rate and speeds, while the money rain above runs on the
    // component's defaults.
    auto* bits = confetti->AddComponent<FallingParticles>();
    bits->_sprites = {"magiccash/confetti_red", "magiccash/confetti_gold",
                      "magiccash/confetti_blue", "magiccash/confetti_green"};
    bits->_perSecond = 30;
    bits->_size = 28;
    bits->_fallSpeedMin = 180;
    bits->_fallSpeedMax = 320;
    bits->_spinSpeed = 360;
    confetti->SetActive(false);

    // The claim code sits on a layer over the confetti (the window's own place), so the falling
    // bits never cover it.
    Node* codeLayer = Place(panel, "CodeLayer", 70, 300, 580, 700);
    // The plate fills the space from 390 to 460, between the reward text, which ends at 380, and
    // the winner info, which starts at 470. The layer must keep the window's rectangle for this to
    // hold.
    Node* codePlate = Place(codeLayer, "CodePlate", 90, 390, 400, 70);
    AddImage(codePlate, "magiccash/code_plate", true);
    view->_secretCodeText = AddText(Place(codePlate, "SecretCodeText", 0, 0, 400, 70), "", 36,
                                    TextAnchor::MiddleCenter, palette::kInk, true);
    // Stays off until ShowReward gets a code that is not empty.
    codePlate->SetActive(false);
    view->_codePlate = codePlate;

    // The view's effect fields are still unset at this point; should this call trigger OnDisable,
    // the view's handler finds them empty and skips them.
    panel->SetActive(false);
    view->_panel = panel;
    view->_confetti = confetti;
    view->_moneyRain = rain;
    view->_spritesGallerySO = &Gallery();
    view->_rewardMagicCashSfx = magiccash_sounds::RewardMagicCash();
    view->_hooraySfx = magiccash_sounds::Hooray();
    view->_rewardOtherSfx = magiccash_sounds::RewardOther();
    view->_poofSfx = magiccash_sounds::Poof();
    return view;
}

}  // namespace

// Builds the icon, the magic cash overlay and the announcement, links them through the manager and
// returns it. It only wires references: the pots and the item subscription come later, in
// MagicCashView::Construct.
MagicCashManager* BuildMagicCash(Node* root) {
    // The icon on the game screen, at the left of the wheel.
    Node* node = Place(root, "MagicCashManager", 20, 170, 136, 100);
    auto* manager = node->AddComponent<MagicCashManager>();
    Node* icon = Fill(node, "MagicCashIconButton");
    manager->_magicCashIconBtn = AddButton(icon, "magiccash/icon", "");
    // Wrapping is off so that the label stays on one line within its 124 units.
    AddText(Place(icon, "Label", 6, 66, 124, 24), "MAGIC CASH", 17, TextAnchor::MiddleCenter,
            palette::kGold, true)
        ->wrap = false;

    Node* viewNode = AddOverlay(root, Overlay::Panels, "MagicCashView");
    // The view is created before its panels, because the builders below write their widgets
    // straight into it.
    auto* view = viewNode->AddComponent<MagicCashView>();
    view->_spritesGallerySO = &Gallery();
    // The main panel's builder also needs the manager made above, as it stores the hammer and
    // Hadiahku buttons there.
    view->_panel = BuildMainPanel(viewNode, view, manager);
    view->_pickPotsPanel = BuildPickPots(viewNode, view);
    view->_hadiahkuPanel = BuildHadiahku(viewNode, view);
    // The manager gets both views last, when their widgets are all in place.
    manager->_magicCashView = view;
    manager->_magicCashRewardView = BuildReward(root);
    return manager;
}

}  // namespace Trelvani::magiccash_layout
