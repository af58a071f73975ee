// The notification feature's node trees, in canvas units from the parent's top-left corner.
#include <array>

#include "engine/node.h"
#include "engine/widgets.h"
#include "features/notifications/general_popup_manager.h"
#include "features/notifications/notification_manager.h"
#include "features/notifications/notifications_feature.h"
#include "features/notifications/sidemenu_manager.h"
#include "features/notifications/tooltip_manager.h"
#include "features/profiles/other_profile.h"
#include "ui/layout_kit.h"
#include "ui/list_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::notifications_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

// The overlay node itself carries the manager, while the text and the panel are handed to it as
// fields, so renaming the "Text" or "Panel" node does not break the manager's own access to them.
GeneralPopupManager* BuildGeneralPopup(Node* root) {
    Node* node = AddOverlay(root, Overlay::Popup, "GeneralPopupManager");
    auto* manager = node->AddComponent<GeneralPopupManager>();
    Modal modal = AddModal(node, "Panel", 70, 440, 580, 400);
    manager->_text = AddText(Place(modal.window, "Text", 40, 50, 500, 210), "", 30,
                             engine::TextAnchor::MiddleCenter, palette::kCream);
    // The button goes on the window but is given the modal's panel, the same one the manager
    // receives below, so both work on one popup. Its x centres it in the 580-wide window: 170 +
    // 240 + 170 = 580.
    AddCloseButton(modal.window, modal.panel, 170, 280, 240, 90, "game/button_gold", "OK", 36);
    manager->_panel = modal.panel;
    return manager;
}

namespace {

// node names the entry's button in the tree and label is the text drawn on it. menuName is the
// string listeners receive, so changing it cuts the entry off from whoever compares against the
// old one.
struct MenuEntry {
    const char* node;
    const char* menuName;
    const char* label;
};
// The side menu's entries, top to bottom. Each announces its menu name, also while the feature
// that answers it has not joined the game.
constexpr std::array<MenuEntry, 6> kMenuEntries{{
    {"ProfileMenuButton", "profile", "PROFIL"},
    {"ShopMenuButton", "shop", "TOKO"},
    {"SettingMenuButton", "setting", "PENGATURAN"},
    {"HelpMenuButton", "help", "BANTUAN"},
    {"NotificationMenuButton", "notification", "NOTIFIKASI"},
    {"ParaBintangMenuButton", "para-bintang", "PARA BINTANG"},
}};

// Tied to SidemenuManager::kClosedX: closed, the right edge lies at -600 + 560 = -40, just off the
// screen. A panel wider than 600 would leave a strip visible while closed.
constexpr float kSidePanelWidth = 560;

}  // namespace

// The fields are filled after AddComponent, and SidemenuManager::Awake puts its click listeners on
// the two buttons it finds there, so both must be set before Awake runs. `deck` may be null: the
// menu then has no button of its own and Awake skips the empty reference.
SidemenuManager* BuildSideMenu(Node* root, Node* deck) {
    Node* node = AddOverlay(root, Overlay::Panels, "SidemenuManager");
    auto* manager = node->AddComponent<SidemenuManager>();

    // Behind the open panel: a click anywhere else closes the menu.
    Node* layer = AddDimmed(node, "FullLayerButton");
    manager->_fullLayerButton = layer->AddComponent<engine::Button>();
    // Hidden to match the manager's initial closed state; OpenSideMenu shows the layer once its
    // slide has finished.
    layer->SetActive(false);

    // The panel's left edge is its anchored x: closed it lies left of the screen.
    Node* panel = Place(node, "SidemenuPanel", 0, 0, kSidePanelWidth, engine::kCanvasHeight);
    // With pivot x at 0 the anchored x is the left edge itself, which is what kOpenX and kClosedX
    // are measured for. The slides move x only, so the y set here stays.
    panel->pivot = {0, 1};
    panel->anchoredPosition = {SidemenuManager::kClosedX, 0};
    AddImage(panel, "game/popup", true);
    AddText(Place(panel, "Title", 40, 40, kSidePanelWidth - 60, 80), "MENU", 44,
            TextAnchor::MiddleCenter, palette::kGold, true);
    // The entry listeners hold the manager weakly, so a click that comes after it is destroyed
    // does nothing.
    const engine::Weak<SidemenuManager> weak(manager);
    float y = 150;
    for (const MenuEntry& entry : kMenuEntries) {
        Node* button = Place(panel, entry.node, 60, y, kSidePanelWidth - 100, 110);
        AddButton(button, "game/button_gold", entry.label, 34)
            ->AddListener([weak, menuName = std::string(entry.menuName)] {
                if (auto* m = weak.get()) m->ChooseSideMenu(menuName);
            });
        // 110 of button and 30 of gap. The six entries start at 150, 290, 430, 570, 710 and 850,
        // and the last one ends at 960.
        y += 140;
    }
    manager->_sidemenuPanel = panel;

    if (deck) {
        Node* menuButton = Place(deck, "SideMenuButton", 24, 24, 120, 96);
        manager->_sideMenuButton = AddButton(menuButton, "game/button_gold", "MENU", 30);
    }
    return manager;
}

// Three levels are wired here: the manager on the overlay points to the view, and the view points
// to the panel it shows and the list it fills.
NotificationManager* BuildNotifications(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "NotificationManager");
    auto* manager = node->AddComponent<NotificationManager>();
    Node* viewNode = Fill(node, "NotificationView");
    auto* view = viewNode->AddComponent<NotificationView>();

    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 40, 140, 640, 1000);
    AddText(Place(panel.window, "Title", 0, 30, 640, 70), "NOTIFIKASI", 44,
            TextAnchor::MiddleCenter, palette::kGold, true);
    // Unlike the popup's button, this one is given the panel's animation part, while the view
    // below keeps the panel itself.
    AddCloseButton(panel.window, panel.animation, 560, 20, 60, 60, "game/button_red", "X", 32);
    // The row builder captures nothing, so the list can call it after this function has returned.
    // A row is as wide as the list (600); the 96-unit icon with 12 above and below fills its
    // height of 120, and the text starts at 124, 16 to the right of the icon.
    RowList* list = AddScrollList(
        panel.window, "NotificationList", 20, 120, 600, 850, VerticalRows(12),
        "NotificationListItem", [](Node* parent, const std::string& name) {
            Node* row = Place(parent, name, 0, 0, 600, 120);
            AddImage(row, "game/pill", true);
            auto* item = row->AddComponent<NotificationListItem>();
            item->_icon = AddImage(Place(row, "Icon", 12, 12, 96, 96), "game/avatar_placeholder");
            item->_text = AddText(Place(row, "Text", 124, 8, 460, 104), "", 26,
                                  TextAnchor::MiddleLeft, palette::kCream);
            item->_otherProfileTrigger = row->AddComponent<OtherProfileTrigger>();
            return row;
        });
    // The empty text is a child of the window, beside the list and not inside it, so it is not one
    // of the list's rows.
    list->emptyState =
        AddText(Place(panel.window, "EmptyText", 20, 480, 600, 60), "Belum ada notifikasi", 28,
                TextAnchor::MiddleCenter, palette::kCream)
            ->node();
    view->_panel = panel.panel;
    view->_content = list;
    manager->_notificationView = view;
    return manager;
}

// The manager sits on the overlay and not on the panel it hides, so hiding the bubble leaves the
// manager's own node active.
TooltipManager* BuildTooltip(Node* root) {
    Node* node = AddOverlay(root, Overlay::Popup, "TooltipManager");
    auto* manager = node->AddComponent<TooltipManager>();
    // The full-screen panel takes no touches: the manager hides it at the next touch anywhere.
    Node* panel = Fill(node, "Panel");
    // The bubble's tip is the container's pivot, at its bottom edge.
    Node* container = &panel->AddChild("Container");
    // Both anchors on the top-left corner make sizeDelta the bubble's real size and let
    // ShowTooltip place it with {x, -y} straight from canvas coordinates.
    container->anchorMin = container->anchorMax = {0, 1};
    // A starting value for a bubble opening right: the tip is 0.1 * 400 = 40 from the left edge.
    // ShowTooltip sets the pivot anew for each bubble.
    container->pivot = {0.1f, 0};
    // ShowTooltip reads this height to choose the side of the point: at scale 1 a touch at y = 100
    // gives 100 - 130 < 0, so the bubble hangs below it.
    container->sizeDelta = {400, 130};
    // The picture has a node apart from the text because ShowTooltip mirrors it with a negative x
    // scale, which would turn the text around too.
    Node* bubble = Fill(container, "BubbleImage");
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

}  // namespace Trelvani::notifications_layout
