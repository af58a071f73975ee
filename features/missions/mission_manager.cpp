/*
 * Stores the missions by name, draws them and sends the claim. New state goes in through
 * AddMission and SetIsClaimed and reaches the screen only when UpdateChange hands it to the view,
 * so that call comes last. The view derives _allCompleted from it, and a click on the claim button
 * uses that flag to choose between sending the claim and showing a notice. Sending a claim changes
 * nothing locally: the button stays until an update says the prize is claimed.
 */
#include "features/missions/mission_manager.h"

#include <fmt/format.h>

#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "net/client_commands.h"
#include "scene_services/general_popup_manager.h"
#include "services/analytics/analytics_manager.h"

namespace Trelvani {

void MissionListItem::UpdateUI(const Mission& mission) {
    if (auto* text = _counterText.get())
        text->text = fmt::format("{}/{}", mission.counter, mission.max);
    if (auto* bar = _bar.get()) bar->localScale = {mission.Progress(), 1, 0};
}

void MissionView::Construct(MissionManager* missionManager) {
    _missionManager = missionManager;
    // Call Construct once per view, since each call registers the click listener again.
    if (auto* button = _claimBtn.get()) button->AddListener([this] { ClickClaim(); });
}

void MissionView::ClickClaim() {
    if (!_missionManager) return;
    if (_allCompleted)
        _missionManager->ClaimMission();
    else
        _missionManager->ShowNotif(MissionManager::kNotCompleted);
}

void MissionView::OpenPanel() {
    if (auto* analytics = AnalyticsManager::Instance) analytics->WriteOpenMenuEvent("Menu Mission");
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void MissionView::UpdateUI(bool isClaimed, const Mission* video, const Mission* bajak,
                           const Mission* spin) {
    // Worked out afresh on each update, so completion from an earlier state does not linger when
    // the counters start over.
    _allCompleted = false;
    engine::Button* button = _claimBtn.get();
    if (button) button->node()->SetActive(true);
    if (isClaimed) {
        if (button) button->node()->SetActive(false);
        _allCompleted = true;
    } else {
        if (button) button->interactable = true;
        // A mission that has not arrived counts as incomplete. With bajak 3/3 and spin 4/5 the
        // flag stays false; a target of 0 with a counter of 0 passes, as 0 >= 0.
        if (bajak && spin && bajak->IsComplete() && spin->IsComplete()) _allCompleted = true;
    }
    // A null mission leaves its row showing what it had before.
    if (auto* row = _videoMission.get(); row && video) row->UpdateUI(*video);
    if (auto* row = _bajakMission.get(); row && bajak) row->UpdateUI(*bajak);
    if (auto* row = _spinMission.get(); row && spin) row->UpdateUI(*spin);
}

void MissionManager::Construct(const Networking::NetworkEmitter& networkEmitter,
                               GeneralPopupManager* generalPopupManager) {
    _networkEmitter = networkEmitter;
    _generalPopupManager = generalPopupManager;
    if (auto* view = _missionView.get()) view->Construct(this);
    if (auto* button = _missionIconBtn.get()) {
        button->AddListener([this] {
            _networkEmitter.SendClientCommand(Networking::FetchMissionCC{});
            if (auto* view = _missionView.get()) view->OpenPanel();
        });
    }
}

void MissionManager::AddMission(const std::string& missionName, std::int32_t counter,
                                std::int32_t maxCounter) {
    // Matching by name updates the entry in place, so repeated frames do not lengthen the list.
    for (Mission& mission : _missions) {
        if (mission.missionName != missionName) continue;
        mission.counter = counter;
        mission.max = maxCounter;
        // Must follow both assignments, as it compares the new values: 7 of 5 is stored as 5, and
        // the row reads "5/5".
        mission.Normalize();
        return;
    }
    Mission mission(missionName, counter, maxCounter);
    mission.Normalize();
    _missions.push_back(std::move(mission));
}

const Mission* MissionManager::Find(const std::string& missionName) const {
    // The pointer leads into _missions and may dangle after the next push_back, so callers use it
    // at once and do not keep it.
    for (const Mission& mission : _missions)
        if (mission.missionName == missionName) return &mission;
    return nullptr;
}

void MissionManager::UpdateChange() {
    if (auto* view = _missionView.get())
        view->UpdateUI(_isClaimed, Find("video"), Find("bajak"), Find("spin"));
}

void MissionManager::ClaimMission() {
    _networkEmitter.SendClientCommand(Networking::ClaimMissionCC{});
}

void MissionManager::ShowNotif(const std::string& msg) {
    if (_generalPopupManager) _generalPopupManager->Show(msg);
}

}  // namespace Trelvani
