#pragma once
// One-time rewards. The back end lists the reward names the player has claimed (a
// UserOnetimeRewardData frame); the follow button shows while "FollowIG" is not among them. A
// tap on it queues "FollowIG", opens the official account page (the InstagramBtn on the same
// node) and hides the button; when the game gets the focus back, the oldest queued name is
// claimed with "claim-onetime-reward", one name per focus gain.
#include <deque>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "net/network_emitter.h"

namespace Trelvani {

class OnetimeRewardManager;

inline constexpr const char* kFollowIGRewardName = "FollowIG";

// The follow button: a button component with no fields of its own. Its node also carries the
// InstagramBtn that opens the page.
class FollowIGRewardButton : public engine::Component {
    NARVO_COMPONENT(FollowIGRewardButton)
public:
    void Construct(OnetimeRewardManager& onetimeRewardManager);
};

class OnetimeRewardManager : public engine::Component {
    NARVO_COMPONENT(OnetimeRewardManager)
public:
    // Scene-set.
    engine::Weak<FollowIGRewardButton> _followIGRewardButton;

    void Construct(const Networking::NetworkEmitter& networkEmitter);
    void CheckUserOnetimeReward();
    void AddRewardQue(const std::string& rewardName);
    void ProcessClaimReward(const std::string& rewardName);
    // From the dispatcher: the names already claimed.
    void SetupUserOnetimeRewardData(const std::vector<std::string>& rewardsName);
    void OnApplicationFocus(bool hasFocus);

    const std::deque<std::string>& Que() const { return _que; }

    void OnDestroy() override;

private:
    Networking::NetworkEmitter _networkEmitter;
    std::deque<std::string> _que;
    engine::Subscription _focusSubscription;
};

}  // namespace Trelvani
