#pragma once
// Panels: dimmed layers, framed windows, close buttons, general panels that slide in and out,
// the loading indicator, and the one order of the overlays above a scene's frame.
//
// Overlays. Drawing order is tree order, so what covers what is decided by the sibling order
// under the scene root. AddOverlay is the one place that knows it: feature panels, then the
// popup, then the loading indicator, then the disconnect panel on top. A scene builds its frame
// with Place and Fill (which always add below the overlays, whenever they are called) and
// puts every manager that covers the screen under AddOverlay; the overlay node carries the
// manager's component, so its path stays the manager's name ("LoadingManager/LoadingPanel"):
//
//     Node* popupNode = AddOverlay(root, Overlay::Popup, "GeneralPopupManager");
//     auto* popup = popupNode->AddComponent<GeneralPopupManager>();
//     Modal modal = AddModal(popupNode, "Panel", 70, 440, 580, 400);
//     AddCloseButton(modal.window, modal.panel, 170, 280, 240, 90, "game/button_gold", "OK", 36);
//     popup->_panel = modal.panel;
//     LoadingManager* loading = AddLoadingIndicator(root);
//
// A general panel (a feature's panel that slides in from above each time it is shown):
//
//     GeneralPanel shop = AddGeneralPanel(shopNode, "Panel", 40, 140, 640, 1000);
//     AddCloseButton(shop.window, shop.animation, 560, 20, 60, 60, "game/button_red", "X", 32);
//     view->_panel = shop.panel;   // SetActive(true) slides it in; CloseButton slides it out
//
// Panels are built hidden; their view shows them.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Node;
class Button;
class Image;
}  // namespace engine

namespace Trelvani {
class GeneralPanelAnimation;
class LoadingManager;
}  // namespace Trelvani

namespace Trelvani::layout {

// The sprites of a dimmed layer and of its window, in the look of a scene.
struct PanelSkin {
    const char* dim;
    const char* window;
};
inline constexpr PanelSkin kGameSkin{"game/dim", "game/popup"};
inline constexpr PanelSkin kShellSkin{"shell/dim", "shell/panel"};

// The overlays above a scene's frame, bottom to top: the feature panels, what opens over any of
// them (the other player's bubble, the slot machine's reward animation), the popup, the loading
// indicator, the disconnect panel.
enum class Overlay { Panels, OverPanels, Popup, Loading, Disconnect };

// Marks a child of the scene root as an overlay (AddOverlay adds it).
class OverlayLayer : public engine::Component {
    NARVO_COMPONENT(OverlayLayer)
public:
    Overlay overlay = Overlay::Panels;
};

// A full-canvas child of `sceneRoot` named `name`, placed after every child that is not an
// overlay and among the overlays in Overlay order (after the overlays of the same kind already
// there).
engine::Node* AddOverlay(engine::Node* sceneRoot, Overlay overlay, const std::string& name);
// Where a new child of `parent` that is not an overlay goes: before the first overlay, or last.
int IndexBelowOverlays(const engine::Node* parent);

// Puts the dim sprite on `node`; the dim takes the taps meant for what lies under it.
engine::Image* Dim(engine::Node* node, const char* dimSprite = kGameSkin.dim);
// A full-canvas child named `name`, dimmed.
engine::Node* AddDimmed(engine::Node* parent, const std::string& name,
                        const char* dimSprite = kGameSkin.dim);
// A framed box named "Window" at (x, y, w, h) on the skin's window sprite, sliced.
engine::Node* AddWindow(engine::Node* parent, float x, float y, float w, float h,
                        const PanelSkin& skin = kGameSkin);

// A dimmed layer `name` (hidden) with a Window at (x, y, w, h).
struct Modal {
    engine::Node* panel;
    engine::Node* window;
};
Modal AddModal(engine::Node* parent, const std::string& name, float x, float y, float w, float h,
               const PanelSkin& skin = kGameSkin);

// A general panel: the dimmed layer `name` (hidden) carrying GeneralPanelAnimation, its moving
// full-canvas "PanelContainer", and a Window at (x, y, w, h) inside the container. Each time the
// panel is activated the container slides in from above (0.5 s); a CloseButton made with
// AddCloseButton(window, animation, ...) slides it out and then deactivates the panel.
struct GeneralPanel {
    engine::Node* panel;
    GeneralPanelAnimation* animation;
    engine::Node* container;
    engine::Node* window;
};
GeneralPanel AddGeneralPanel(engine::Node* parent, const std::string& name, float x, float y,
                             float w, float h, const PanelSkin& skin = kGameSkin);

// A button named "CloseButton" at (x, y, w, h) in `parent` (see AddButton; an empty label makes
// an icon button). This one closes the general panel of `panel` with its slide-out animation.
engine::Button* AddCloseButton(engine::Node* parent, GeneralPanelAnimation* panel, float x, float y,
                               float w, float h, const std::string& sprite,
                               const std::string& label = "", int fontSize = 32);
// This one hides `panel` at once.
engine::Button* AddCloseButton(engine::Node* parent, engine::Node* panel, float x, float y, float w,
                               float h, const std::string& sprite, const std::string& label = "",
                               int fontSize = 32);

// The loading indicator: the overlay "LoadingManager" carrying the LoadingManager, and its hidden
// "LoadingPanel" (dimmed) with a "Spinner" and the "Memuat..." "Label".
LoadingManager* AddLoadingIndicator(engine::Node* sceneRoot);

}  // namespace Trelvani::layout
