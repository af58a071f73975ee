#pragma once
// Help: a picture book of help pages with next and previous buttons and a page counter. The same
// pages are the first-run tutorial: the first time the game scene is set up on a device a welcome
// panel shows; a tap on it opens the pages from page 1, and paging past the last page closes them
// and shows a closing panel. From the side menu's "help" entry paging past the last page wraps to
// the first. The store's "tutorial" key (0 when absent) remembers that the tutorial was started.
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Button;
class Image;
class KeyValueStore;
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

class HelpManager;

// The page panel: the page picture with its caption and the counter "1 / 5". It has no _panel
// field, so it shows its own node.
class HelpView : public engine::Component {
    NARVO_COMPONENT(HelpView)
public:
    // Scene-set.
    engine::Weak<engine::Image> _image;
    engine::Weak<engine::Text> _indexText;
    // The caption set over each page, in page order (a page without one shows none).
    std::vector<std::string> _captions;
    engine::Weak<engine::Text> _captionText;
    // Set by Construct.
    HelpManager* _helpManager = nullptr;

    void Construct(HelpManager* helpManager) { _helpManager = helpManager; }
    // The counter shows "{index + 1} / {length}", the picture `sprite`.
    void UpdateUI(int index, int length, const std::string& sprite);
    void OpenPanel();
    void ClosePanel();
    // Bound to the paging buttons; they forward to the manager.
    void ClickPrev();
    void ClickNext();
};

class HelpManager : public engine::Component {
    NARVO_COMPONENT(HelpManager)
public:
    using SideMenuEvent = engine::Event<const std::string&>;
    static constexpr const char* kTutorialKey = "tutorial";

    // Scene-set. The pages hold at least one picture.
    engine::Weak<HelpView> _helpView;
    std::vector<std::string> _sprites;
    // The welcome and closing panels, and the buttons covering each of them.
    engine::Weak<engine::Node> _tutorialStartPanel;
    engine::Weak<engine::Node> _tutorialEndPanel;
    engine::Weak<engine::Button> _tutorialStartButton;
    engine::Weak<engine::Button> _tutorialEndButton;
    // The key-value store; the process-wide one when null.
    engine::KeyValueStore* _store = nullptr;

    // Hands the view this manager, starts the tutorial when the store's "tutorial" is 0, listens
    // to the side menu's choice event (passed in by the scene's wiring; the subscription ends
    // with this component) and wires the two tutorial panels.
    void Construct(SideMenuEvent& onChooseSideMenu);

    void StartTutorial();
    void EndTutorial();
    void CloseStartTutorial();
    void CloseEndTutorial();
    void ClickNext();
    void ClickPrev();
    // "help" opens the pages at page 1; other names are ignored.
    void HandleOnChooseSideMenu(const std::string& menuName);

    int Index() const { return _index; }
    bool IsTutorial() const { return _isTutorial; }

private:
    engine::KeyValueStore& Store();
    void ShowPage();
    void OpenPages();

    int _index = 0;
    bool _isTutorial = false;
    engine::Subscription _sideMenuSubscription;
};

}  // namespace Trelvani
