// The popup's node tree, in canvas units from the parent's top-left corner.
#include "engine/node.h"
#include "engine/widgets.h"
#include "features/notifications/general_popup_manager.h"
#include "features/notifications/notifications_feature.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::notifications_layout {

using engine::Node;
using namespace layout;

GeneralPopupManager* BuildGeneralPopup(Node* root) {
    Node* node = AddOverlay(root, Overlay::Popup, "GeneralPopupManager");
    auto* manager = node->AddComponent<GeneralPopupManager>();
    Modal modal = AddModal(node, "Panel", 70, 440, 580, 400);
    manager->_text = AddText(Place(modal.window, "Text", 40, 50, 500, 210), "", 30,
                             engine::TextAnchor::MiddleCenter, palette::kCream);
    AddCloseButton(modal.window, modal.panel, 170, 280, 240, 90, "game/button_gold", "OK", 36);
    manager->_panel = modal.panel;
    return manager;
}

}  // namespace Trelvani::notifications_layout
