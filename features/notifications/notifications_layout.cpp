// The popup's node tree, in canvas units from the parent's top-left corner.
#include "engine/node.h"
#include "engine/widgets.h"
#include "features/notifications/general_popup_manager.h"
#include "features/notifications/notifications_feature.h"
#include "ui/layout_kit.h"

namespace Trelvani::notifications_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

GeneralPopupManager* BuildGeneralPopup(Node* parent) {
    Node* node = Fill(parent, "GeneralPopupManager");
    auto* manager = node->AddComponent<GeneralPopupManager>();
    Node* panel = Fill(node, "Panel");
    AddImage(panel, "game/dim");
    Node* window = Place(panel, "Window", 70, 440, 580, 400);
    AddImage(window, "game/popup", true);
    manager->_text = AddText(Place(window, "Text", 40, 50, 500, 210), "", 30, TextAnchor::MiddleCenter,
                             engine::Color::Rgb(0xfff4d6));
    AddButton(Place(window, "CloseButton", 170, 280, 240, 90), "game/button_gold", "OK", 36)
        ->AddListener([panel = engine::Weak<Node>(panel)] {
            if (auto* p = panel.get()) p->SetActive(false);
        });
    panel->SetActive(false);
    manager->_panel = panel;
    return manager;
}

}  // namespace Trelvani::notifications_layout
