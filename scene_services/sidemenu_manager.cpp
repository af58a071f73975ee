/*
 * Runs the side menu on two flags: one for open, changed as soon as a slide starts, and one for
 * sliding, cleared when it ends. Button clicks and entry choices are dropped during a slide,
 * whereas OpenSideMenu and CloseSideMenu check only the open flag and so can reverse a slide under
 * way. A choice first starts the closing slide and then reaches the listeners of the class-wide
 * event.
 */
#include "scene_services/sidemenu_manager.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {

engine::Event<const std::string&> SidemenuManager::OnChooseSideMenu;

void SidemenuManager::Awake() {
    const engine::Weak<SidemenuManager> self(this);
    for (auto* button : {_sideMenuButton.get(), _fullLayerButton.get(), _closeButton.get()})
        if (button)
            button->AddListener([self] {
                if (auto* manager = self.get()) manager->ClickSideMenuButton();
            });
}

void SidemenuManager::AddEntry(engine::Node* node, int position) {
    std::erase_if(_entries, [](const Entry& entry) { return !entry.node.get(); });
    if (!node) return;
    // upper_bound keeps equal positions in order of arrival: with 10 and 20 present, another 10
    // goes between them.
    auto at =
        std::upper_bound(_entries.begin(), _entries.end(), position,
                         [](int value, const Entry& entry) { return value < entry.position; });
    _entries.insert(at, Entry{position, engine::Weak<engine::Node>(node)});
}

void SidemenuManager::ClickSideMenuButton() {
    if (_isSideMenuAnimating) return;
    if (_isSidePanelOpened)
        CloseSideMenu();
    else
        OpenSideMenu();
}

void SidemenuManager::OpenSideMenu() {
    if (_isSidePanelOpened) return;
    engine::log::Info("open side panel");
    _isSidePanelOpened = true;
    _isSideMenuAnimating = true;
    engine::Node* panel = _sidemenuPanel.get();
    if (!panel) {
        // Without a panel no slide will end and clear the flag, and clicks would stay ignored.
        _isSideMenuAnimating = false;
        return;
    }
    _slide.Kill();
    _slide = engine::tween::AnchorPosX(panel, kOpenX, kSlideSeconds).OnComplete([this] {
        _isSideMenuAnimating = false;
        if (auto* layer = _fullLayerButton.get()) layer->node()->SetActive(true);
    });
}

void SidemenuManager::CloseSideMenu() {
    if (!_isSidePanelOpened) return;
    engine::log::Info("close side panel");
    _isSidePanelOpened = false;
    _isSideMenuAnimating = true;
    if (auto* layer = _fullLayerButton.get()) layer->node()->SetActive(false);
    engine::Node* panel = _sidemenuPanel.get();
    if (!panel) {
        _isSideMenuAnimating = false;
        return;
    }
    // An opening slide cut short must not finish, as its completion would show the layer over a
    // closed menu.
    _slide.Kill();
    _slide = engine::tween::AnchorPosX(panel, kClosedX, kSlideSeconds)
                 .SetSnapping(true)
                 .OnComplete([this] { _isSideMenuAnimating = false; });
}

void SidemenuManager::ChooseSideMenu(const std::string& menuName) {
    if (_isSideMenuAnimating) return;
    CloseSideMenu();
    // The listeners run at once, while the panel is still sliding out.
    OnChooseSideMenu.Invoke(menuName);
}

}  // namespace Trelvani
