// The scene's shared services' node trees, in canvas units from the parent's top-left corner.
#include <algorithm>
#include <cctype>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/other_profile.h"
#include "scene_services/scene_services.h"
#include "scene_services/sidemenu_manager.h"
#include "scene_services/tooltip_manager.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::scene_services_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

namespace {

// Must stay below 600, the distance SidemenuManager::kClosedX puts the panel left of the screen:
// at 560 the closed panel's right edge lies at -40, wholly out of sight.
constexpr float kSidePanelWidth = 560;
// The menu button on the deck, and the first entry's top and the entries' pitch on the panel.
constexpr float kMenuButtonX = 24;
constexpr float kMenuButtonY = 24;
constexpr float kMenuButtonW = 120;
constexpr float kMenuButtonH = 96;
// With the deck at the canvas origin the close button ends at 24 + 96 = 120, which leaves 30 units
// above the first entry; the pitch of 140 leaves the same 30 between entries 110 high.
constexpr float kFirstEntryY = 150;
constexpr float kEntryPitch = 140;

// The reasons a player can report another player for.
constexpr const char* kReportReasons[] = {"Curang", "Kata-kata kasar", "Nama tidak pantas"};

}  // namespace

GeneralPopupManager* BuildGeneralPopup(Node* root) {
    Node* node = AddOverlay(root, Overlay::Popup, "GeneralPopupManager");
    auto* manager = node->AddComponent<GeneralPopupManager>();
    Modal modal = AddModal(node, "Panel", 70, 440, 580, 400);
    manager->_text = AddText(Place(modal.window, "Text", 40, 50, 500, 210), "", 30,
                             engine::TextAnchor::MiddleCenter, palette::kCream);
    // The button is given the panel it closes, so it needs no manager. It is centred in the
    // window: 170 + 240 + 170 = 580.
    AddCloseButton(modal.window, modal.panel, 170, 280, 240, 90, "game/button_gold", "OK", 36);
    manager->_panel = modal.panel;
    return manager;
}

// The manager is added before its buttons exist, and its Awake attaches the clicks to whatever
// buttons it then finds, so all three fields must be filled before Awake runs.
SidemenuManager* BuildSideMenu(Node* root, Node* deck) {
    Node* node = AddOverlay(root, Overlay::Panels, "SidemenuManager");
    auto* manager = node->AddComponent<SidemenuManager>();

    // Behind the open panel: a click anywhere else closes the menu.
    Node* layer = AddDimmed(node, "FullLayerButton");
    manager->_fullLayerButton = layer->AddComponent<engine::Button>();
    layer->SetActive(false);

    // The panel's left edge is its anchored x: closed it lies left of the screen.
    Node* panel = Place(node, "SidemenuPanel", 0, 0, kSidePanelWidth, engine::kCanvasHeight);
    // Top-left pivot, so that anchored x is the left edge that the slide moves. The position Place
    // gave is replaced: the menu starts at -600 and slides to -10, where its right edge is at 550.
    panel->pivot = {0, 1};
    panel->anchoredPosition = {SidemenuManager::kClosedX, 0};
    AddImage(panel, "game/popup", true);
    AddText(Place(panel, "Title", 40, 40, kSidePanelWidth - 60, 80), "MENU", 44,
            TextAnchor::MiddleCenter, palette::kGold, true);
    manager->_sidemenuPanel = panel;

    if (deck) {
        Node* menuButton =
            Place(deck, "SideMenuButton", kMenuButtonX, kMenuButtonY, kMenuButtonW, kMenuButtonH);
        manager->_sideMenuButton = AddButton(menuButton, "game/button_gold", "MENU", 30);
        // The open panel covers the menu button: its close control takes the button's place on
        // the canvas (the panel's left edge is then at kOpenX).
        const float deckLeft = deck->anchoredPosition.x - deck->sizeDelta.x * deck->pivot.x;
        // Turns the deck's pivot position into its top edge, counted downwards as Place expects,
        // since anchored y grows upwards. A deck 200 high with pivot y 0.5 at anchored y -100
        // gives -(-100 + 100) = 0. Both edges count from the parent's top-left corner only if the
        // deck is anchored there.
        const float deckTop = -(deck->anchoredPosition.y + deck->sizeDelta.y * (1 - deck->pivot.y));
        // Subtracting kOpenX undoes the open panel's offset: with deckLeft 0 the button stands at
        // 0 + 24 + 10 = 34 in the panel, which is 24 on the canvas.
        Node* close = Place(panel, "CloseButton", deckLeft + kMenuButtonX - SidemenuManager::kOpenX,
                            deckTop + kMenuButtonY, kMenuButtonW, kMenuButtonH);
        manager->_closeButton = AddButton(close, "game/button_red", "X", 40);
    }
    return manager;
}

TooltipManager* BuildTooltip(Node* root) {
    // Over the panels it explains, under the popups: a message or a result always covers it.
    Node* node = AddOverlay(root, Overlay::OverPanels, "TooltipManager");
    auto* manager = node->AddComponent<TooltipManager>();
    // The full-screen panel takes no touches: the manager hides it at the next touch anywhere.
    Node* panel = Fill(node, "Panel");
    // The bubble's tip is the container's pivot, at its bottom edge.
    Node* container = &panel->AddChild("Container");
    container->anchorMin = container->anchorMax = {0, 1};
    container->pivot = {0.1f, 0};
    container->sizeDelta = {400, 130};
    Node* bubble = Fill(container, "BubbleImage");
    // Neither the bubble nor its text may catch touches, or a press on the tooltip would not reach
    // what lies beneath.
    AddImage(bubble, "game/popup", true)->raycastTarget = false;
    auto* text = AddText(Place(container, "ContentText", 24, 12, 352, 106), "", 24,
                         TextAnchor::MiddleCenter, palette::kCream);
    text->raycastTarget = false;
    panel->SetActive(false);
    manager->_panel = panel;
    manager->_container = container;
    manager->_bubbleImage = bubble;
    manager->_contentText = text;
    return manager;
}

OtherProfileManager* BuildOtherProfile(Node* root) {
    Node* node = AddOverlay(root, Overlay::OverPanels, "OtherProfileManager");
    auto* manager = node->AddComponent<OtherProfileManager>();

    Node* viewNode = Fill(node, "OtherProfileView");
    auto* view = viewNode->AddComponent<OtherProfileView>();
    Node* panel = Fill(viewNode, "Panel");
    panel->SetActive(false);
    // A tap anywhere else closes the bubble.
    engine::Button* outside = AddCloseButton(panel, panel, 0, 0, 720, 1280, "game/dim");
    // Full transparency hides the dimming while the button still covers the canvas. It is added
    // before the bubble, so the bubble's own button is not buried under it.
    if (auto* face = outside->node()->GetComponent<engine::Image>()) face->color.a = 0;
    Node* bubble = Place(panel, "Container", 0, 0, 340, 190);
    // UpdateUI writes the tap as an offset from the parent's centre, so the anchors must stay
    // there; the pivot and position set here are only starting values that it replaces.
    bubble->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    bubble->pivot = {0.1f, 0.0f};
    bubble->anchoredPosition = {0, 0};
    view->_bubbleImage = AddImage(Fill(bubble, "BubbleImage"), "game/popup", true);
    AddImage(Place(bubble, "AvatarFrame", 16, 16, 100, 100), "game/avatar_frame");
    view->_avatarImage =
        AddImage(Place(bubble, "AvatarImage", 33, 33, 66, 66), "game/avatar_placeholder");
    view->_usernameText = AddText(Place(bubble, "UsernameText", 126, 20, 200, 90), "", 28,
                                  engine::TextAnchor::MiddleLeft, palette::kCream, true);
    // The weak handle keeps the button's listener from touching a view that has been destroyed.
    engine::Weak<OtherProfileView> weakView(view);
    view->_reportBtn = AddClickButton(bubble, "Report", 70, 122, 200, 56, "game/button_red",
                                      "LAPORKAN", 26, [weakView] {
                                          if (auto* v = weakView.get()) v->Report();
                                      });
    view->_panel = panel;
    view->_container = bubble;

    Node* reportNode = Fill(node, "ReportPlayerView");
    auto* report = reportNode->AddComponent<ReportPlayerView>();
    Modal modal = AddModal(reportNode, "Panel", 70, 360, 580, 600);
    // The title keeps clear of the close button at the window's top right.
    AddText(Place(modal.window, "Title", 20, 30, 460, 70), "Laporkan pemain ini karena:", 28,
            engine::TextAnchor::MiddleCenter, palette::kCream, true);
    engine::Weak<ReportPlayerView> weakReport(report);
    // Buttons 90 high, 110 apart, leave gaps of 20: they start at 120, 230 and 340, and the third
    // ends at 430 in the window of 600. A fourth would end at 540, a fifth at 650 and outside.
    float y = 120;
    int index = 0;
    for (const char* reason : kReportReasons) {
        engine::Button* button =
            AddButton(Place(modal.window, "ChooseReportReasonButton#" + std::to_string(index), 90,
                            y, 400, 90),
                      "game/button_gold", reason, 30);
        button->AddListener([weakReport, text = std::string(reason)] {
            if (auto* r = weakReport.get()) r->ChooseReportReason(text);
        });
        y += 110;
        ++index;
    }
    AddCloseButton(modal.window, modal.panel, 500, 20, 60, 60, "game/button_red", "X", 32);
    report->_panel = modal.panel;

    manager->_otherProfileView = view;
    manager->_reportPlayerView = report;
    return manager;
}

// The popup must exist before Construct hands it to the report view, and Construct needs the views
// that BuildOtherProfile stores. The settings and credential are kept as plain pointers, so they
// must outlive the components that use them.
SceneServices Build(Node* root, Node* deck, const MainConfig* mainConfig,
                    UserCredentialSO* userCredentialSO) {
    SceneServices services;
    services.popup = BuildGeneralPopup(root);
    services.sideMenu = BuildSideMenu(root, deck);
    services.tooltip = BuildTooltip(root);
    services.otherProfiles = BuildOtherProfile(root);
    services.otherProfiles->_userCredentialSO = userCredentialSO;
    if (auto* report = services.otherProfiles->_reportPlayerView.get()) {
        report->_mainConfig = mainConfig;
        report->_userCredentialSO = userCredentialSO;
    }
    services.otherProfiles->Construct(services.popup);
    return services;
}

std::string SideMenuEntryName(const std::string& menuName) {
    std::string name;
    // Starts true so that the first letter is raised too. Separators in a row count as one, and
    // "shop" gives "ShopMenuButton".
    bool upper = true;
    for (char c : menuName) {
        if (c == '-' || c == '_' || c == ' ') {
            upper = true;
            continue;
        }
        // toupper is undefined for negative values other than EOF, hence the unsigned cast first.
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name + "MenuButton";
}

engine::Button* AddSideMenuEntry(SidemenuManager* sideMenu, const std::string& menuName,
                                 const std::string& label, int position) {
    Node* panel = sideMenu ? sideMenu->_sidemenuPanel.get() : nullptr;
    if (!panel) return nullptr;
    constexpr float kEntryHeight = 110;
    Node* node =
        Place(panel, SideMenuEntryName(menuName), 60, 0, kSidePanelWidth - 100, kEntryHeight);
    engine::Button* button = AddButton(node, "game/button_gold", label, 34);
    const engine::Weak<SidemenuManager> weak(sideMenu);
    button->AddListener([weak, menuName] {
        if (auto* m = weak.get()) m->ChooseSideMenu(menuName);
    });
    sideMenu->AddEntry(node, position);
    // Top to bottom in their order, and in that order among the panel's children.
    float y = kFirstEntryY;
    // Finds the lowest sibling index held by an entry, from which the second loop hands out
    // consecutive ones. If entries hold 2 and 3 and a new one at 4 belongs first, it gets 2 and
    // the others 3 and 4, while the panel's earlier children keep their places.
    int index = -1;
    for (const SidemenuManager::Entry& entry : sideMenu->Entries()) {
        Node* n = entry.node.get();
        if (!n) continue;
        // Anchored y is the entry's centre, counted negative downwards: -(150 + 55) = -205 for the
        // first and -345 for the second.
        n->anchoredPosition.y = -(y + kEntryHeight / 2);
        if (index < 0) index = n->SiblingIndex();
        index = std::min(index, n->SiblingIndex());
        y += kEntryPitch;
    }
    for (const SidemenuManager::Entry& entry : sideMenu->Entries())
        if (Node* n = entry.node.get()) n->SetSiblingIndex(index++);
    return button;
}

}  // namespace Trelvani::scene_services_layout
