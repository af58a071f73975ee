/*
 * Opens a panel of user names when the side menu reports "para-bintang" and adds the one fixed
 * owner to it. StarManager reacts to the menu event and drives StarOwnerView, which keeps its own
 * list of names and fills the rows through StarOwnerListItem.
 */
#include "features/stars/star_manager.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "scene_services/other_profile.h"
#include "ui/list_kit.h"

namespace Trelvani {

void StarOwnerListItem::Setup(const std::string& username) {
    if (auto* text = _usernameText.get()) text->text = username;
    if (auto* trigger = node()->GetComponent<OtherProfileTrigger>()) trigger->Setup(username);
}

void StarOwnerView::OpenPanel() {
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void StarOwnerView::SpawnItem(const std::string& ownerUsername) {
    auto* list = _starOwnerContent.get();
    if (!list) return;
    _spawned.push_back(ownerUsername);
    // The whole list is passed each time, and the name doubles as the row's key. Names must
    // therefore differ, which the check in StarManager ensures.
    list->Refresh(
        _spawned, [](const std::string& name) { return name; },
        [](engine::Node* row, const std::string& name) {
            if (auto* item = row->GetComponent<StarOwnerListItem>()) item->Setup(name);
        });
}

void StarManager::Construct(engine::Event<const std::string&>& onChooseSideMenu) {
    _sideMenuSubscription = onChooseSideMenu.Subscribe(
        [this](const std::string& menuName) { HandleOnChooseSideMenu(menuName); });
}

void StarManager::HandleOnChooseSideMenu(const std::string& menuName) {
    if (menuName != "para-bintang") return;
    auto* view = _starOwnerView.get();
    if (!view) return;
    view->OpenPanel();
    const std::string owner = kStarOwner;
    // The panel is already open at this point, so a repeated choice still shows it and only the
    // adding of a second row is skipped.
    if (std::find(_starOwnersUsername.begin(), _starOwnersUsername.end(), owner) !=
        _starOwnersUsername.end())
        return;
    _starOwnersUsername.push_back(owner);
    view->SpawnItem(owner);
}

}  // namespace Trelvani
