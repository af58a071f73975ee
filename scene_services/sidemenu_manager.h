#pragma once
// The game scene's side menu: a panel that slides in from the left edge and out again. Choosing
// one of its entries closes it and announces the entry's menu name ("profile", "shop",
// "setting", "help", "notification", "para-bintang") to every listener; each feature opens its
// own panel for its name and ignores the others. Each feature adds its own entry. Clicks and
// choices that arrive while the panel is sliding are ignored; the full-screen layer behind the
// panel (a click on it closes the menu) shows only while the menu is fully open, and the open
// panel's close control lies where the menu button is, so a second tap there closes it too.
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/tween.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Button;
}  // namespace engine

namespace Trelvani {

class SidemenuManager : public engine::Component {
    NARVO_COMPONENT(SidemenuManager)
public:
    // Class-wide, with the chosen menu name.
    static engine::Event<const std::string&> OnChooseSideMenu;

    // The panel's anchored x (its left edge, anchored at the left) when open and when closed,
    // and the time either slide takes.
    static constexpr float kOpenX = -10;
    static constexpr float kClosedX = -600;
    static constexpr float kSlideSeconds = 0.5f;

    // Scene-set.
    engine::Weak<engine::Node> _sidemenuPanel;
    engine::Weak<engine::Button> _sideMenuButton;
    engine::Weak<engine::Button> _fullLayerButton;
    engine::Weak<engine::Button> _closeButton;

    // A menu entry's node and its place among the entries (lower first).
    struct Entry {
        int position = 0;
        engine::Weak<engine::Node> node;
    };
    // Records an entry's node; the entries are kept in their order, live ones only.
    void AddEntry(engine::Node* node, int position);
    const std::vector<Entry>& Entries() const { return _entries; }

    // The menu button, the full-screen layer and the panel's close control toggle the menu.
    void Awake() override;

    void ClickSideMenuButton();
    void OpenSideMenu();
    void CloseSideMenu();
    // Bound to the menu entries: closes the menu, then announces `menuName`.
    void ChooseSideMenu(const std::string& menuName);

    bool IsSidePanelOpened() const { return _isSidePanelOpened; }
    bool IsSideMenuAnimating() const { return _isSideMenuAnimating; }

private:
    bool _isSidePanelOpened = false;
    bool _isSideMenuAnimating = false;
    engine::Tween _slide;
    std::vector<Entry> _entries;
};

}  // namespace Trelvani
