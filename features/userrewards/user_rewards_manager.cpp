/*
 * Handles pending rewards as a queue: AddUserReward appends, ShowRewards puts the front entry on
 * the panel, and ClaimUserReward removes an entry, sends the command and shows the next. A press
 * on the claim button goes from the view back to the manager with the id the view remembers. The
 * manager's Construct has to run first, since it supplies the emitter and gives the view its way
 * back.
 */
#include "features/userrewards/user_rewards_manager.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "net/client_commands.h"
#include "scene_services/general_popup_manager.h"
#include "ui/int_extensions.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

void UserRewardsView::Construct(UserRewardsManager& userRewardsManager) {
    _userRewardsManager = &userRewardsManager;
}

void UserRewardsView::ShowReward(int rewardId, const std::string& badgeStr,
                                 const std::string& rewardDetail,
                                 const std::string& rewardItemName) {
    // Remembered for ClickClaim, so a claim concerns the reward on screen whatever the manager's
    // list holds by then.
    _currentRewardId = rewardId;
    if (auto* panel = _panel.get()) panel->SetActive(true);
    if (auto* badge = _badgeText.get()) badge->text = badgeStr;
    if (auto* text = _rewardText.get()) text->text = rewardDetail;
    if (auto* image = _itemImage.get(); image && _spritesGallerySO)
        image->sprite = _spritesGallerySO->FindImage(rewardItemName, false);
}

void UserRewardsView::ClosePanel() {
    _currentRewardId = 0;
    if (auto* panel = _panel.get()) panel->SetActive(false);
}

void UserRewardsView::ClickClaim() {
    if (auto* manager = _userRewardsManager.get()) manager->ClaimUserReward(_currentRewardId);
}

void UserRewardsManager::Construct(const Networking::NetworkEmitter& networkEmitter) {
    _networkEmitter = networkEmitter;
    if (auto* view = _userRewardsView.get()) view->Construct(*this);
    RefreshCount();
    // The fetch waits for the connection and only sends a request; the rewards themselves come in
    // later through AddUserReward.
    StartRoutine(
        Networking::WaitConnectionAuthedIenum(_networkEmitter, [this] { FetchUserRewards(); }));
}

void UserRewardsManager::FetchUserRewards() {
    _networkEmitter.SendClientCommand(Networking::FetchUserRewardsCC{});
}

void UserRewardsManager::AddUserReward(const UserReward& data) {
    const bool listed = std::any_of(_userRewards.begin(), _userRewards.end(),
                                    [&](const UserReward& r) { return r.id == data.id; });
    // The first copy wins: with ids 7 and 9 listed, another 7 changes neither the list nor the
    // count, even if its quantity differs.
    if (listed) return;
    _userRewards.push_back(data);
    RefreshCount();
}

void UserRewardsManager::ShowRewards() {
    auto* view = _userRewardsView.get();
    if (!view) return;
    if (_userRewards.empty()) {
        view->ClosePanel();
        return;
    }
    const UserReward& first = _userRewards.front();
    // Closing first makes each reward a new activation of the panel, even when another is on
    // screen. It also resets the remembered id, so it must come before ShowReward.
    view->ClosePanel();
    view->ShowReward(first.id, IntExtensions::ToIntegerString(first.quantity, false, ""),
                     first.detail, first.itemName);
}

void UserRewardsManager::ClaimUserReward(int rewardId) {
    engine::log::Info("try to remove {}", rewardId);
    // With ids 3, 5 and 8 waiting, claiming 3 leaves two, the badge shows 2 and ShowRewards moves
    // on to 5.
    std::erase_if(_userRewards, [rewardId](const UserReward& r) { return r.id == rewardId; });
    engine::log::Info("count : {}", _userRewards.size());
    RefreshCount();
    _networkEmitter.SendClientCommand(Networking::ClaimUserRewardsCC{rewardId});
    if (auto* view = _userRewardsView.get()) view->ClosePanel();
    ShowRewards();
}

void UserRewardsManager::OpenRewards() {
    // Checked here because ShowRewards answers an empty list by just closing the panel, which
    // would give the player no reply to the press.
    if (_userRewards.empty()) {
        if (auto* popup = _generalPopupManager.get()) popup->Show(kNoRewardsText);
        return;
    }
    ShowRewards();
}

// Has to follow each change to _userRewards, or the badge keeps the old number.
void UserRewardsManager::RefreshCount() {
    const size_t count = _userRewards.size();
    if (auto* badge = _countBadge.get()) badge->SetActive(count > 0);
    if (auto* text = _countText.get())
        text->text = IntExtensions::ToIntegerString(static_cast<std::int64_t>(count), false, "");
}

}  // namespace Trelvani
