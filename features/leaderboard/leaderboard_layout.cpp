// The event leaderboard's node trees.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/layouts.h"
#include "engine/gfx/rect_mask.h"
#include "engine/gfx/scroll_rect.h"
#include "engine/gfx/widgets.h"
#include "features/leaderboard/leaderboard_feature.h"
#include "features/leaderboard/leaderboard_manager.h"
#include "player/coin_view.h"
#include "services/social/link_buttons.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::leaderboard_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;
using Leaderboard::LeaderboardHeaderItemView;
using Leaderboard::LeaderboardItemView;
using Leaderboard::LeaderboardManager;
using palette::kCream;
using palette::kGold;

namespace {

constexpr float kWindowW = 660;
constexpr float kRowW = 600;

// The manager's row template. The view sits on the returned node itself because the manager looks
// it up there with GetComponent to fill the empty texts. Across the 600 units the rank takes 8 to
// 68, the avatar 72 to 120, the name 130 to 430, the score 430 to 550 and the star 556 to 588, so
// widening one means moving its neighbours.
Node* BuildRow(Node* parent, const std::string& name) {
    Node* row = Place(parent, name, 0, 0, kRowW, 64);
    AddImage(row, "game/pill", true);
    auto* view = row->AddComponent<LeaderboardItemView>();
    view->_rankText = AddText(Place(row, "RankText", 8, 0, 60, 64), "", 26,
                              TextAnchor::MiddleCenter, kGold, true);
    view->_avatarImage =
        AddImage(Place(row, "AvatarImage", 72, 8, 48, 48), "game/avatar_placeholder");
    view->_usernameText = AddText(Place(row, "UsernameText", 130, 0, 300, 64), "", 24,
                                  TextAnchor::MiddleLeft, kCream, true);
    view->_scoreText = AddText(Place(row, "ScoreText", 430, 0, 120, 64), "", 24,
                               TextAnchor::MiddleRight, kGold, true);
    AddImage(Place(row, "Star", 556, 16, 32, 32), "game/star");
    return row;
}

// The manager's heading template, with its view on the returned node as for a row. The text starts
// at 56 whether or not the icon shows, so headings line up with each other; its width of 600 - 64
// = 536 ends it at 592, 8 short of the edge.
Node* BuildHeading(Node* parent, const std::string& name) {
    Node* node = Place(parent, name, 0, 0, kRowW, 52);
    auto* view = node->AddComponent<LeaderboardHeaderItemView>();
    Node* icon = Place(node, "Icon", 8, 6, 40, 40);
    AddImage(icon, "game/star");
    icon->SetActive(false);
    view->_icon = icon;
    view->_detailText = AddText(Place(node, "DetailText", 56, 0, kRowW - 64, 52), "", 24,
                                TextAnchor::MiddleLeft, kGold, true);
    return node;
}

// Returns the content node, not the scroll node, because the manager adds its rows to what it gets
// here and clears all children of it.
Node* AddScrollContent(Node* parent, float x, float y, float w, float h) {
    Node* node = Place(parent, "LeaderboardScroll", x, y, w, h);
    // The node stays inactive until the viewport and content are assigned, so the ScrollRect does
    // not become active with either of them null.
    node->SetActive(false);
    auto* scroll = node->AddComponent<engine::ScrollRect>();
    Node* viewport = Fill(node, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    Node* content = &viewport->AddChild("LeaderboardParent");
    // Anchored to both top corners with its pivot on the top edge, the content spans the
    // viewport's width and grows downward; a zero sizeDelta adds nothing to that width.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 0};
    content->anchoredPosition = {0, 0};
    auto* vertical = content->AddComponent<engine::VerticalLayout>();
    vertical->spacing = 8;
    // The content's height follows its children, which gives the scroll its range: a heading and
    // one row take 52 + 8 + 64 = 124 units.
    vertical->fitHeight = true;
    scroll->viewport = viewport;
    scroll->content = content;
    node->SetActive(true);
    return content;
}

}  // namespace

// Returns the manager with its widgets and templates set but without its own config and
// credentials, which the caller must still assign; mainConfig is used here for the Instagram
// button alone.
LeaderboardManager* BuildLeaderboard(Node* root, Node* deck, const MainConfig* mainConfig) {
    Node* node = AddOverlay(root, Overlay::Panels, "LeaderboardManager");
    auto* manager = node->AddComponent<LeaderboardManager>();

    Modal panel = AddModal(node, "LeaderboardPanel", 30, 90, kWindowW, 1100);
    Node* w = panel.window;
    // The width of 660 - 120 = 540 ends the title at 560, clear of the close button, which starts
    // at 580.
    manager->_eventNameText = AddText(Place(w, "EventNameText", 20, 20, kWindowW - 120, 60), "", 36,
                                      TextAnchor::MiddleLeft, kGold, true);
    Node* close = Place(w, "CloseButton", kWindowW - 80, 20, 60, 60);
    manager->_closeBtn = AddButton(close, "game/button_red", "X", 32);
    Node* star = Place(w, "StarView", 20, 90, 170, 52);
    AddImage(star, "game/pill", true);
    AddImage(Place(star, "Icon", 4, 2, 48, 48), "game/star");
    auto* starView = star->AddComponent<StarView>();
    starView->_starText = AddText(Place(star, "StarText", 56, 0, 104, 52), "0", 24,
                                  TextAnchor::MiddleRight, kCream, true);
    manager->_starView = starView;
    manager->_hadiahText = AddText(Place(w, "HadiahText", 200, 86, kWindowW - 220, 90), "", 20,
                                   TextAnchor::UpperLeft, kCream);
    manager->_leaderboardParent = AddScrollContent(w, 30, 190, kRowW, 880);
    auto* empty = AddText(Place(w, "EmptyText", 30, 400, kRowW, 160), "", 28,
                          TextAnchor::MiddleCenter, kCream);
    // Hidden until an answer arrives, so the panel does not call the ranking empty before it is
    // known.
    empty->node()->SetActive(false);
    manager->_emptyText = empty;
    manager->_leaderboardItemView = BuildRow;
    manager->_leaderboardHeaderItemView = BuildHeading;
    manager->_leaderboardPanel = panel.panel;

    Modal winner = AddModal(node, "WinnerPanel", 50, 200, 620, 860);
    manager->_winnerText = AddText(Place(winner.window, "WinnerText", 30, 30, 560, 620), "", 26,
                                   TextAnchor::MiddleCenter, kCream);
    Node* instagram = Place(winner.window, ButtonName("Instagram"), 60, 680, 300, 96);
    AddButton(instagram, "game/button_gold", "INSTAGRAM", 30);
    instagram->AddComponent<InstagramBtn>()->_mainConfig = mainConfig;
    // This button is given the panel it closes, so the manager holds no reference to it and has no
    // listener for it.
    AddCloseButton(winner.window, winner.panel, 380, 680, 180, 96, "game/button_red", "TUTUP", 30);
    manager->_winnerPanel = winner.panel;

    // Without a deck there is no icon; the manager's button handle stays empty and its Construct
    // skips that listener.
    if (deck) {
        Node* icon = Place(deck, "LeaderboardIconButton", 160, 152, 120, 96);
        manager->_leaderboardIconBtn = AddButton(icon, "game/button_gold", "PERINGKAT", 15);
    }
    return manager;
}

}  // namespace Trelvani::leaderboard_layout
