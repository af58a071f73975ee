// The notification feature's node trees, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/notifications/notification_manager.h"
#include "features/notifications/notifications_feature.h"
#include "scene_services/other_profile.h"
#include "ui/layout_kit.h"
#include "ui/list_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::notifications_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

// Each node must exist before a component goes on it or a child under it, so the tree grows from
// the overlay inward. The scene-set fields of the view and the manager are filled last, once the
// panel and the list they point to are built.
NotificationManager* BuildNotifications(Node* root) {
    Node* node = AddOverlay(root, Overlay::Panels, "NotificationManager");
    auto* manager = node->AddComponent<NotificationManager>();
    Node* viewNode = Fill(node, "NotificationView");
    auto* view = viewNode->AddComponent<NotificationView>();

    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 40, 140, 640, 1000);
    // The title spans the full 640 units of the window, so MiddleCenter centres it on the panel
    // rather than on the space left of the close button.
    AddText(Place(panel.window, "Title", 0, 30, 640, 70), "NOTIFIKASI", 44,
            TextAnchor::MiddleCenter, palette::kGold, true);
    AddCloseButton(panel.window, panel.animation, 560, 20, 60, 60, "game/button_red", "X", 32);
    // With 20 units free on each side, 600 fills the 640-wide window; the list ends at 120 + 850 =
    // 970, 30 above the bottom edge.
    RowList* list = AddScrollList(
        panel.window, "NotificationList", 20, 120, 600, 850, VerticalRows(12),
        "NotificationListItem", [](Node* parent, const std::string& name) {
            Node* row = Place(parent, name, 0, 0, 600, 120);
            AddImage(row, "game/pill", true);
            auto* item = row->AddComponent<NotificationListItem>();
            item->_icon = AddImage(Place(row, "Icon", 12, 12, 96, 96), "game/avatar_placeholder");
            // The icon ends at 12 + 96 = 108 and the text starts at 124, ending at 584 of the
            // row's 600.
            item->_text = AddText(Place(row, "Text", 124, 8, 460, 104), "", 26,
                                  TextAnchor::MiddleLeft, palette::kCream);
            item->_otherProfileTrigger = row->AddComponent<OtherProfileTrigger>();
            return row;
        });
    // The text hangs under the window, not under the list, so it is not one of the rows.
    list->emptyState =
        AddText(Place(panel.window, "EmptyText", 20, 480, 600, 60), "Belum ada notifikasi", 28,
                TextAnchor::MiddleCenter, palette::kCream)
            ->node();
    view->_panel = panel.panel;
    view->_content = list;
    manager->_notificationView = view;
    return manager;
}

}  // namespace Trelvani::notifications_layout
