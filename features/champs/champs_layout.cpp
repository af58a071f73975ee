// The champs panels' node trees.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/layouts.h"
#include "engine/gfx/rect_mask.h"
#include "engine/gfx/scroll_rect.h"
#include "engine/gfx/widgets.h"
#include "features/champs/champ_manager.h"
#include "features/champs/champ_view.h"
#include "features/champs/champs_feature.h"
#include "features/champs/champs_sounds.h"
#include "player/coin_view.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

using engine::Node;
using engine::TextAnchor;
using namespace layout;
using palette::kCream;
using palette::kGold;

// Built on the first call and kept until the process ends, which is why the views can store its
// address. Keys have to stay lower-case, since the name they are compared with is lower-cased.
const ChampHeroGallerySO& ChampHeroGallery() {
    static const ChampHeroGallerySO gallery = [] {
        ChampHeroGallerySO g;
        g._defaultItem = {"", "champs/hero_unknown"};
        // Lookups lower-case the hero's name and match the first entry that contains it.
        g._spriteItems = {
            {"kapten jangkar", "champs/hero_kapten_jangkar"},
            {"nyai ombak", "champs/hero_nyai_ombak"},
            {"si parang", "champs/hero_si_parang"},
            {"bajak merah", "champs/hero_bajak_merah"},
            {"raja gurita", "champs/hero_raja_gurita"},
            {"laksamana hitam", "champs/hero_laksamana_hitam"},
        };
        return g;
    }();
    return gallery;
}

namespace champs_layout {
namespace {

constexpr float kWindowW = 680;
// Two cards and the 20 gap between them take 300 + 20 + 300 = 620, exactly the scroll view's width
// of kWindowW - 60. A change to one of these widths needs the others adjusted.
constexpr float kCardW = 300;
constexpr float kCardH = 150;
constexpr float kRowGap = 12;
constexpr int kLeaderboardRows = 5;

// A vertical scroll view `name` whose rows hang from its "Viewport" in a child named
// `contentName`, laid out top to bottom by the view after each rebuild.
Node* AddScrollContent(Node* parent, const std::string& name, const std::string& contentName,
                       float x, float y, float w, float h) {
    Node* node = Place(parent, name, x, y, w, h);
    // Kept inactive while it is assembled, so the ScrollRect doesn't go live before its viewport
    // and content are set below.
    node->SetActive(false);
    auto* scroll = node->AddComponent<engine::ScrollRect>();
    Node* viewport = Fill(node, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    Node* content = &viewport->AddChild(contentName);
    // Stretched across the viewport's width and pinned to its top edge, so the content grows
    // downward as rows are added and the first row stays at the top.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    content->anchoredPosition = {0, 0};
    auto* vertical = content->AddComponent<engine::VerticalLayout>();
    vertical->spacing = kRowGap;
    vertical->controlChildWidth = true;
    // The content's height follows its rows, which gives the ScrollRect its scrolling range; the
    // initial height of 0 is only a start value.
    vertical->fitHeight = true;
    scroll->viewport = viewport;
    scroll->content = content;
    node->SetActive(true);
    // The content is returned, not the scroll node, because the caller hangs its rows directly
    // from it.
    return content;
}

Node* BuildHeroRow(Node* parent, const std::string& name) {
    Node* row = Place(parent, name, 0, 0, kCardW * 2 + 20, kCardH);
    auto* grid = row->AddComponent<engine::GridLayout>();
    grid->cellSize = {kCardW, kCardH};
    grid->spacing = {20, 0};
    grid->columns = 2;
    // The row keeps its height of kCardH whatever it holds, so a last row with one card is as tall
    // as a full one.
    grid->fitHeight = false;
    return row;
}

// Serves as ChampView's card template. ChampHero has to sit on the returned node itself, because
// the view looks for it there, and ChampHero::Construct then fills in the empty texts.
Node* BuildHeroCard(Node* parent, const std::string& name) {
    Node* card = Place(parent, name, 0, 0, kCardW, kCardH);
    AddImage(card, "game/popup", true);
    auto* hero = card->AddComponent<ChampHero>();
    hero->_image = AddImage(Place(card, "Image", 8, 6, 96, 96), "champs/hero_unknown");
    hero->_image.get()->preserveAspect = true;
    // The name under the portrait and the details beside it stay inside the card's frame.
    hero->_heroNameText = AddText(Place(card, "HeroNameText", 12, 102, 100, 44), "", 15,
                                  TextAnchor::MiddleCenter, kGold, true);
    hero->_detailText = AddText(Place(card, "DetailText", 112, 10, kCardW - 126, 84), "", 15,
                                TextAnchor::UpperLeft, kCream);
    Node* choose = Place(card, "ChooseButton", 120, 96, 168, 48);
    // The "0" is a placeholder for the bet price. ChampHero finds this label by searching the
    // button's children for a Text, so another text added under the button could receive the price
    // instead.
    hero->_chooseBtn = AddButton(choose, "game/button_gold", "0", 24);
    AddImage(Place(choose, "Icon", 6, 8, 32, 32), "game/coin");
    return card;
}

// The 84 by 84 size equals the cell size of the result panel's grid, and the picture is inset by 7
// on each side: 84 - 14 = 70.
Node* BuildHeroBox(Node* parent, const std::string& name) {
    Node* node = Place(parent, name, 0, 0, 84, 84);
    AddImage(node, "game/avatar_frame");
    auto* box = node->AddComponent<HeroBox>();
    box->_image = AddImage(Place(node, "Image", 7, 7, 70, 70), "champs/hero_unknown");
    return node;
}

LeaderboardView* BuildLeaderboardView(Node* window, float y) {
    Node* node = Place(window, "LeaderboardView", 20, y, kWindowW - 40, 346);
    auto* view = node->AddComponent<LeaderboardView>();
    // Rows are 46 high on a pitch of 50, leaving a gap of 4.
    for (int i = 0; i < kLeaderboardRows; ++i) {
        Node* row = Place(node, "LeaderboardItemView#" + std::to_string(i), 0, float(i) * 50,
                          kWindowW - 40, 46);
        AddImage(row, "game/pill", true);
        auto* item = row->AddComponent<Champs::LeaderboardItemView>();
        item->_avatarImage =
            AddImage(Place(row, "AvatarImage", 8, 3, 40, 40), "game/avatar_placeholder");
        item->_usernameText = AddText(Place(row, "UsernameText", 58, 0, 380, 46), "-", 22,
                                      TextAnchor::MiddleLeft, kCream, true);
        item->_scoreText = AddText(Place(row, "ScoreText", 440, 0, 150, 46), "-", 22,
                                   TextAnchor::MiddleRight, kGold, true);
        AddImage(Place(row, "Icon", 596, 8, 30, 30), "game/star");
        // Insertion order is rank order: LeaderboardView::UpdateUI writes entry k into element k,
        // so the topmost row has to be added first.
        view->_leaderboardItemsView.push_back(item);
    }
    // Placed under the last row: 5 * 50 + 4 = 254. With its height of 90 it ends at 344, just
    // inside the node's 346, so adding a row means enlarging the node and moving what lies below
    // it.
    view->_hadiahText =
        AddText(Place(node, "HadiahText", 0, float(kLeaderboardRows) * 50 + 4, kWindowW - 40, 90),
                "", 19, TextAnchor::UpperCenter, kCream);
    return view;
}

HistoryView* BuildHistoryView(Node* parent) {
    Node* node = Fill(parent, "HistoryView");
    auto* view = node->AddComponent<HistoryView>();
    Modal modal = AddModal(node, "Panel", 60, 250, 600, 780);
    Node* w = modal.window;
    view->_titleText = AddText(Place(w, "TitleText", 20, 24, 560, 96), "", 36,
                               TextAnchor::MiddleCenter, kGold, true);
    // The winner's picture is a permanent, larger HeroBox, unlike the bets' boxes, which are
    // rebuilt with each result.
    Node* winner = Place(w, "HeroWinnerBox", 220, 130, 160, 160);
    AddImage(winner, "game/avatar_frame");
    auto* winnerBox = winner->AddComponent<HeroBox>();
    winnerBox->_image = AddImage(Place(winner, "Image", 12, 12, 136, 136), "champs/hero_unknown");
    view->_heroWinnerBox = winnerBox;
    view->_heroWinnerNameText = AddText(Place(w, "HeroWinnerNameText", 20, 296, 560, 48), "", 32,
                                        TextAnchor::MiddleCenter, kCream, true);
    AddText(Place(w, "BetsTitle", 20, 350, 560, 36), "Pilihanmu", 24, TextAnchor::MiddleCenter,
            kCream);
    Node* heroes = Place(w, "HeroesContainer", 20, 392, 560, 104);
    auto* grid = heroes->AddComponent<engine::GridLayout>();
    // Six boxes side by side take 6 * 84 + 5 * 8 = 544 of the container's 560.
    grid->cellSize = {84, 84};
    grid->spacing = {8, 8};
    grid->centerRows = true;
    grid->fitHeight = false;
    view->_heroesContainer = heroes;
    view->_heroBox = BuildHeroBox;

    // WinPanel and LosePanel occupy the same rectangle and both start hidden;
    // HistoryView::UpdateUI shows one of them, so they must not be active together.
    Node* win = Place(w, "WinPanel", 20, 506, 560, 140);
    win->SetActive(false);
    AddText(Place(win, "Message", 0, 0, 560, 50), "Selamat! Pilihanmu menang", 28,
            TextAnchor::MiddleCenter, kGold, true);
    AddImage(Place(win, "Icon", 190, 60, 64, 64), "game/star");
    view->_starRewardText = AddText(Place(win, "StarRewardText", 262, 60, 200, 64), "", 40,
                                    TextAnchor::MiddleLeft, kGold, true);
    Node* lose = Place(w, "LosePanel", 20, 506, 560, 140);
    lose->SetActive(false);
    AddText(Place(lose, "Message", 0, 20, 560, 100),
            "Pilihanmu belum menang. Coba lagi di sesi berikutnya!", 28, TextAnchor::MiddleCenter,
            kCream);
    // One button serves both outcomes, since ClaimAndClose itself decides between claiming and
    // simply closing.
    AddClickButton(w, "ClaimAndClose", 180, 664, 240, 90, "game/button_gold", "OK", 36,
                   [view] { view->ClaimAndClose(); });
    view->_winPanel = win;
    view->_losePanel = lose;
    // Opening and closing toggle the modal's panel, not the node that carries HistoryView, so the
    // component's own node isn't switched off with it.
    view->_panel = modal.panel;
    view->_heroGallerySO = &ChampHeroGallery();
    view->_drumRollSfx = champs_sounds::DrumRoll();
    return view;
}

}  // namespace

// Returns a manager whose views are wired but which still lacks its configuration and services;
// ChampsFeature adds those afterwards.
ChampManager* BuildChamps(Node* root, Node* deck) {
    Node* node = AddOverlay(root, Overlay::Panels, "ChampManager");
    auto* manager = node->AddComponent<ChampManager>();
    Node* viewNode = Fill(node, "ChampView");
    auto* view = viewNode->AddComponent<ChampView>();

    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 20, 80, kWindowW, 1120);
    Node* w = panel.window;
    AddText(Place(w, "Title", 0, 16, kWindowW, 60), "PIRATE KING", 44, TextAnchor::MiddleCenter,
            kGold, true);
    AddCloseButton(w, panel.animation, kWindowW - 80, 16, 60, 60, "game/button_red", "X", 32);

    // The header line splits the window's 680 into coins from 20 to 230, stars from 240 to 410 and
    // the session from 420 to 660, with margins of 20 at the sides.
    Node* coin = Place(w, "CoinView", 20, 86, 210, 52);
    AddImage(coin, "game/pill", true);
    AddImage(Place(coin, "Icon", 4, 2, 48, 48), "game/coin");
    auto* coinView = coin->AddComponent<CoinView>();
    coinView->_coinText = AddText(Place(coin, "CoinText", 56, 0, 144, 52), "0", 24,
                                  TextAnchor::MiddleRight, kCream, true);
    Node* star = Place(w, "StarView", 240, 86, 170, 52);
    AddImage(star, "game/pill", true);
    AddImage(Place(star, "Icon", 4, 2, 48, 48), "game/star");
    auto* starView = star->AddComponent<StarView>();
    starView->_starText = AddText(Place(star, "StarText", 56, 0, 104, 52), "0", 24,
                                  TextAnchor::MiddleRight, kCream, true);
    view->_sessionText = AddText(Place(w, "SessionText", 420, 86, 240, 52), "", 26,
                                 TextAnchor::MiddleRight, kGold, true);
    view->_sessionEndText = AddText(Place(w, "SessionEndText", 20, 144, kWindowW - 40, 40), "", 26,
                                    TextAnchor::MiddleCenter, kCream);

    // The height of 474 shows exactly three rows of cards: 3 * 150 + 2 * 12. The view ends at 192
    // + 474 = 666, just above the prize title at 674.
    view->_champHeroesContainer = AddScrollContent(w, "ChampHeroesScroll", "ChampHeroesContainer",
                                                   30, 192, kWindowW - 60, 474);
    // Only the builders are stored here. The container stays empty until ChampView::UpdateChampsUI
    // calls them for an answer.
    view->_champsHeroesListItem = BuildHeroRow;
    view->_champHeroItem = BuildHeroCard;

    view->_hadiahUtamaText = AddText(Place(w, "HadiahUtamaText", 20, 674, kWindowW - 40, 40), "",
                                     30, TextAnchor::MiddleCenter, kGold, true);
    view->_hadiahUtamaPeriodeText =
        AddText(Place(w, "HadiahUtamaPeriodeText", 20, 712, kWindowW - 40, 28), "", 20,
                TextAnchor::MiddleCenter, kCream);
    // Starts at 746 and ends at 746 + 346 = 1092, inside the window's height of 1120.
    view->_leaderboardView = BuildLeaderboardView(w, 746);
    // Attached to the view's node beside the tournament panel, not inside its window, so the
    // result panel can be shown and hidden separately.
    view->_historyView = BuildHistoryView(viewNode);
    view->_coinView = coinView;
    view->_starView = starView;
    view->_champHeroGallerySO = &ChampHeroGallery();
    view->_panel = panel.panel;

    manager->_champView = view;
    manager->_successChooseHeroSfx = champs_sounds::SuccessChooseHero();
    // Without a deck the overlay is still built, and the manager's _champIconBtn stays empty. No
    // click listener is added to the icon here.
    if (deck) {
        Node* icon = Place(deck, "ChampIconButton", 24, 152, 120, 96);
        manager->_champIconBtn = AddButton(icon, "game/button_gold", "CHAMPS", 21);
    }
    return manager;
}

}  // namespace champs_layout
}  // namespace Trelvani
