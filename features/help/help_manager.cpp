/*
 * Runs the help pages and the first-run tutorial. HelpManager owns the page index and the tutorial
 * flag, while HelpView draws the page it is given and passes arrow clicks back. Both the side menu
 * and the closing of the welcome panel lead to OpenPages, which starts at the first page. During
 * the tutorial, going past the last page opens the closing panel; otherwise the pages start over.
 */
#include "features/help/help_manager.h"

#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "services/analytics/analytics_manager.h"

namespace Trelvani {

// The index counts from 0 and is shown from 1, so index 0 of 7 pages reads "1 / 7". An index
// without a caption clears the text, so the previous page's caption does not remain.
void HelpView::UpdateUI(int index, int length, const std::string& sprite) {
    if (auto* t = _indexText.get())
        t->text = std::to_string(index + 1) + " / " + std::to_string(length);
    if (auto* image = _image.get()) image->sprite = sprite;
    if (auto* caption = _captionText.get())
        caption->text = index >= 0 && index < static_cast<int>(_captions.size())
                            ? _captions[static_cast<std::size_t>(index)]
                            : std::string();
}

void HelpView::OpenPanel() {
    if (auto* analytics = AnalyticsManager::Instance) analytics->WriteOpenMenuEvent("Menu Help");
    node()->SetActive(true);
}

void HelpView::ClosePanel() { node()->SetActive(false); }

void HelpView::ClickPrev() {
    if (_helpManager) _helpManager->ClickPrev();
}

void HelpView::ClickNext() {
    if (_helpManager) _helpManager->ClickNext();
}

engine::KeyValueStore& HelpManager::Store() {
    // A store set on the manager takes precedence over the default one.
    return _store != nullptr ? *_store : engine::KeyValueStore::Default();
}

void HelpManager::Construct(SideMenuEvent& onChooseSideMenu) {
    _index = 0;
    if (auto* view = _helpView.get()) view->Construct(this);
    // A missing key reads as 0, so the tutorial starts only where the flag was not stored before.
    if (Store().GetInt(kTutorialKey, 0) == 0) StartTutorial();
    _sideMenuSubscription = onChooseSideMenu.Subscribe(
        [this](const std::string& menuName) { HandleOnChooseSideMenu(menuName); });
    // The button listeners hold a weak reference, so a click that comes after the manager is gone
    // does nothing.
    engine::Weak<HelpManager> self(this);
    if (auto* b = _tutorialStartButton.get())
        b->AddListener([self] {
            if (auto* m = self.get()) m->CloseStartTutorial();
        });
    if (auto* b = _tutorialEndButton.get())
        b->AddListener([self] {
            if (auto* m = self.get()) m->CloseEndTutorial();
        });
}

void HelpManager::StartTutorial() {
    _isTutorial = true;
    if (auto* panel = _tutorialStartPanel.get()) panel->SetActive(true);
    // Stored as soon as the welcome panel is due, so a player who leaves halfway does not get the
    // tutorial again at the next start.
    Store().SetInt(kTutorialKey, 1);
}

void HelpManager::EndTutorial() {
    _isTutorial = false;
    Store().SetInt(kTutorialKey, 1);
    if (auto* panel = _tutorialEndPanel.get()) panel->SetActive(true);
}

void HelpManager::CloseStartTutorial() {
    if (auto* panel = _tutorialStartPanel.get()) panel->SetActive(false);
    OpenPages();
}

void HelpManager::CloseEndTutorial() {
    if (auto* panel = _tutorialEndPanel.get()) panel->SetActive(false);
}

void HelpManager::HandleOnChooseSideMenu(const std::string& menuName) {
    if (menuName != "help") return;
    OpenPages();
}

void HelpManager::OpenPages() {
    _index = 0;
    // The page is set before the panel opens, so the panel does not appear with the page from last
    // time.
    ShowPage();
    if (auto* view = _helpView.get()) view->OpenPanel();
}

void HelpManager::ClickNext() {
    const int count = static_cast<int>(_sprites.size());
    ++_index;
    // With 7 pages, a click on the last one moves the index from 6 to 7 and lands here.
    if (_index >= count) {
        if (_isTutorial) {
            EndTutorial();
            if (auto* view = _helpView.get()) view->ClosePanel();
            // Returns with the index still past the end; OpenPages sets it back to 0 before the
            // next use.
            return;
        }
        _index = 0;
    }
    ShowPage();
}

void HelpManager::ClickPrev() {
    --_index;
    // Going back from the first page wraps to the last, during the tutorial too. With no pages
    // this gives -1, and ShowPage returns before using it.
    if (_index < 0) _index = static_cast<int>(_sprites.size()) - 1;
    ShowPage();
}

void HelpManager::ShowPage() {
    auto* view = _helpView.get();
    if (!view) return;
    if (_sprites.empty()) {
        engine::log::Warning("help has no pages");
        return;
    }
    // Guards the element access below: an index outside the list falls back to the first page.
    if (_index < 0 || _index >= static_cast<int>(_sprites.size())) _index = 0;
    view->UpdateUI(_index, static_cast<int>(_sprites.size()),
                   _sprites[static_cast<std::size_t>(_index)]);
}

}  // namespace Trelvani
