/*
 * Runs the follow reward from tap to claim. Construct wires the button, listens for focus changes
 * and arranges the first fetch of claimed names; the answer decides whether the button shows. A
 * tap only puts the name in the queue, and the claim command goes out from the focus handler.
 */
#include "features/onetime/onetime_reward_manager.h"

#include <algorithm>

#include "engine/base/platform.h"
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "net/client_commands.h"

namespace Trelvani {

void FollowIGRewardButton::Construct(OnetimeRewardManager& onetimeRewardManager) {
    auto* button = node()->GetComponent<engine::Button>();
    if (!button) return;
    // Both captures are weak, so a tap after either component is gone skips that half.
    button->AddListener([m = engine::Weak<OnetimeRewardManager>(&onetimeRewardManager),
                         self = engine::Weak<FollowIGRewardButton>(this)] {
        if (auto* manager = m.get()) manager->AddRewardQue(kFollowIGRewardName);
        // The page itself is opened by the InstagramBtn listening on the same button.
        if (auto* button = self.get()) button->node()->SetActive(false);
    });
}

void OnetimeRewardManager::Construct(const Networking::NetworkEmitter& networkEmitter) {
    _networkEmitter = networkEmitter;
    // The button cannot reach the manager by itself; this call gives it the queue its tap fills.
    if (auto* button = _followIGRewardButton.get()) button->Construct(*this);
    // The callback holds a raw this, so the subscription must not outlive the component; OnDestroy
    // drops it.
    _focusSubscription = engine::platform::OnApplicationFocus().Subscribe(
        [this](bool hasFocus) { OnApplicationFocus(hasFocus); });
    StartRoutine(Networking::WaitConnectionAuthedIenum(_networkEmitter,
                                                       [this] { CheckUserOnetimeReward(); }));
}

void OnetimeRewardManager::OnDestroy() { _focusSubscription = {}; }

void OnetimeRewardManager::CheckUserOnetimeReward() {
    _networkEmitter.SendClientCommand(Networking::FetchUserOnetimeRewardCC{});
}

void OnetimeRewardManager::AddRewardQue(const std::string& rewardName) {
    _que.push_back(rewardName);
}

void OnetimeRewardManager::ProcessClaimReward(const std::string& rewardName) {
    _networkEmitter.SendClientCommand(Networking::ClaimOnetimeRewardCC{rewardName});
}

void OnetimeRewardManager::SetupUserOnetimeRewardData(const std::vector<std::string>& rewardsName) {
    auto* button = _followIGRewardButton.get();
    if (!button) return;
    // A list holding "FollowIG" hides the button, while an empty list shows it.
    const bool claimed = std::find(rewardsName.begin(), rewardsName.end(),
                                   std::string(kFollowIGRewardName)) != rewardsName.end();
    button->node()->SetActive(!claimed);
}

void OnetimeRewardManager::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus || _que.empty()) return;
    // The name is moved out first because pop_front destroys the element.
    std::string name = std::move(_que.front());
    _que.pop_front();
    ProcessClaimReward(name);
}

}  // namespace Trelvani
