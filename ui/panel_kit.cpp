#include "ui/panel_kit.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "shell/loading_manager.h"
#include "ui/general_panel_animation.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"

namespace Trelvani::layout {
namespace {

const OverlayLayer* OverlayOf(const engine::Node* node) {
    return node->GetComponent<OverlayLayer>();
}

}  // namespace

// Walks back over the overlays at the end: two plain children and then one overlay give 2. An
// overlay outside that last run is not looked for.
int IndexBelowOverlays(const engine::Node* parent) {
    const auto& children = parent->Children();
    // Overlays are the last siblings; most children are added while there are none yet.
    if (children.empty() || !OverlayOf(children.back().get())) return int(children.size());
    int index = int(children.size());
    while (index > 0 && OverlayOf(children[index - 1].get())) --index;
    return index;
}

engine::Node* AddOverlay(engine::Node* sceneRoot, Overlay overlay, const std::string& name) {
    const auto& children = sceneRoot->Children();
    int index = int(children.size());
    for (int i = 0; i < int(children.size()); ++i) {
        const OverlayLayer* other = OverlayOf(children[i].get());
        // Only a strictly higher overlay is stepped in front of, so a second one of equal rank
        // goes after the first.
        if (other && other->overlay > overlay) {
            index = i;
            break;
        }
    }
    engine::Node* node = &sceneRoot->InsertChild(index, name);
    node->Stretch();
    node->AddComponent<OverlayLayer>()->overlay = overlay;
    return node;
}

engine::Image* Dim(engine::Node* node, const char* dimSprite) { return AddImage(node, dimSprite); }

engine::Node* AddDimmed(engine::Node* parent, const std::string& name, const char* dimSprite) {
    engine::Node* node = Fill(parent, name);
    Dim(node, dimSprite);
    return node;
}

engine::Node* AddWindow(engine::Node* parent, float x, float y, float w, float h,
                        const PanelSkin& skin) {
    engine::Node* window = Place(parent, "Window", x, y, w, h);
    AddImage(window, skin.window, true);
    return window;
}

// The panel fills its parent, so x and y still measure from the parent's corner. It stays hidden
// until the caller activates it.
Modal AddModal(engine::Node* parent, const std::string& name, float x, float y, float w, float h,
               const PanelSkin& skin) {
    engine::Node* panel = AddDimmed(parent, name, skin.dim);
    panel->SetActive(false);
    return {panel, AddWindow(panel, x, y, w, h, skin)};
}

GeneralPanel AddGeneralPanel(engine::Node* parent, const std::string& name, float x, float y,
                             float w, float h, const PanelSkin& skin) {
    engine::Node* panel = AddDimmed(parent, name, skin.dim);
    // Hidden before the animation joins, so the first slide-in is the first showing's.
    panel->SetActive(false);
    auto* animation = panel->AddComponent<GeneralPanelAnimation>();
    // The window goes into this container, which the animation is given, while the dim image sits
    // on the panel itself, outside it.
    engine::Node* container = Fill(panel, "PanelContainer");
    animation->_panelContainer = container;
    return {panel, animation, container, AddWindow(container, x, y, w, h, skin)};
}

engine::Button* AddCloseButton(engine::Node* parent, GeneralPanelAnimation* panel, float x, float y,
                               float w, float h, const std::string& sprite,
                               const std::string& label, int fontSize) {
    engine::Node* node = Place(parent, "CloseButton", x, y, w, h);
    engine::Button* button = AddButton(node, sprite, label, fontSize);
    // Closing is left to this component, which is given the animation; the overload below hides a
    // plain node directly.
    node->AddComponent<CloseGeneralPanelBtn>()->_generalPanelAnimation = panel;
    return button;
}

engine::Button* AddCloseButton(engine::Node* parent, engine::Node* panel, float x, float y, float w,
                               float h, const std::string& sprite, const std::string& label,
                               int fontSize) {
    engine::Button* button =
        AddButton(Place(parent, "CloseButton", x, y, w, h), sprite, label, fontSize);
    // The weak reference lets a click after the panel's destruction do nothing instead of
    // following a dead pointer.
    button->AddListener([panel = engine::Weak<engine::Node>(panel)] {
        if (auto* p = panel.get()) p->SetActive(false);
    });
    return button;
}

LoadingManager* AddLoadingIndicator(engine::Node* sceneRoot) {
    engine::Node* node = AddOverlay(sceneRoot, Overlay::Loading, "LoadingManager");
    auto* loading = node->AddComponent<LoadingManager>();
    engine::Node* panel = AddDimmed(node, "LoadingPanel", kShellSkin.dim);
    // Spinner and label are both centred on x = 360, half the 720 canvas: 296 + 64 and 160 + 200.
    AddImage(Place(panel, "Spinner", 296, 560, 128, 128), "shell/spinner");
    AddText(Place(panel, "Label", 160, 700, 400, 50), "Memuat...", 30,
            engine::TextAnchor::MiddleCenter, palette::kCream);
    // Only the inner panel is hidden; the node with LoadingManager stays active.
    panel->SetActive(false);
    loading->_loadingPanel = panel;
    return loading;
}

}  // namespace Trelvani::layout
