#include "features/tips/tips_feature.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/tips/tips_manager.h"
#include "ui/layout_kit.h"
#include "ui/panel_kit.h"

namespace Trelvani {

using engine::Node;
using namespace layout;

void TipsFeature::Build(FeatureScene& scene) {
    Node* node = AddOverlay(scene.root, Overlay::Panels, "TipsManager");
    auto* manager = node->AddComponent<TipsManager>();
    Modal modal = AddModal(node, "TipsPanel", 60, 260, 600, 760);
    // The picture fills the window inside its frame; it stays empty until a tip has loaded.
    engine::Image* image = AddImage(Place(modal.window, "TipsImage", 20, 20, 560, 560), "");
    image->preserveAspect = true;
    AddCloseButton(modal.window, modal.panel, 180, 620, 240, 100, "game/button_gold", "OK", 36);
    manager->_mainConfig = scene.mainConfig;
    manager->_tipsImage = image;
    manager->_tipsPanel = modal.panel;
    _manager = manager;
}

}  // namespace Trelvani
