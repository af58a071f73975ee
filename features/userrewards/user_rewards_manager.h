#pragma once
// Pending rewards: the back end lists the rewards it has granted (a UserRewardsData frame); the
// manager keeps each id once, in arrival order, and its view shows the oldest. A claim takes the
// reward out of the list at once, sends "claim-reward" and shows the next one; the client does
// not wait for an answer (the paid counters arrive in a later frame).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "net/network_emitter.h"

namespace engine {
class Node;
class Image;
class Text;
}  // namespace engine

namespace Trelvani {

class SpritesGallerySO;
class GeneralPopupManager;
class UserRewardsManager;

// The client's copy of one wire UserReward.
struct UserReward {
    int id = 0;
    int quantity = 0;
    std::string detail;
    std::string itemName;
    int someId = 0;
};

// The reward panel: one reward at a time, with its claim button.
class UserRewardsView : public engine::Component {
    NARVO_COMPONENT(UserRewardsView)
public:
    // Scene-set.
    const SpritesGallerySO* _spritesGallerySO = nullptr;
    engine::Weak<engine::Node> _panel;
    engine::Weak<engine::Image> _itemImage;
    engine::Weak<engine::Text> _badgeText;
    engine::Weak<engine::Text> _rewardText;

    void Construct(UserRewardsManager& userRewardsManager);
    void ShowReward(int rewardId, const std::string& badgeStr, const std::string& rewardDetail,
                    const std::string& rewardItemName);
    void ClosePanel();
    // Bound to the panel's claim button.
    void ClickClaim();

    int CurrentRewardId() const { return _currentRewardId; }

private:
    engine::Weak<UserRewardsManager> _userRewardsManager;
    int _currentRewardId = 0;
};

class UserRewardsManager : public engine::Component {
    NARVO_COMPONENT(UserRewardsManager)
public:
    // Scene-set.
    engine::Weak<UserRewardsView> _userRewardsView;
    // The deck button's count of waiting rewards (its badge hides at 0), and the popup that says
    // so when the button is pressed with none waiting.
    engine::Weak<engine::Node> _countBadge;
    engine::Weak<engine::Text> _countText;
    engine::Weak<GeneralPopupManager> _generalPopupManager;

    static constexpr const char* kNoRewardsText = "Belum ada hadiah yang bisa diambil.";

    void Construct(const Networking::NetworkEmitter& networkEmitter);
    void FetchUserRewards();
    // From the dispatcher, one call per wire entry: appended unless its id is already listed.
    void AddUserReward(const UserReward& data);
    // From the dispatcher after a frame's entries, and after a claim: the oldest pending reward,
    // or the panel closed when there is none.
    void ShowRewards();
    void ClaimUserReward(int rewardId);
    // The deck button: the oldest pending reward, or the popup when none is waiting.
    void OpenRewards();

    const std::vector<UserReward>& UserRewards() const { return _userRewards; }

private:
    void RefreshCount();

    Networking::NetworkEmitter _networkEmitter;
    std::vector<UserReward> _userRewards;
};

}  // namespace Trelvani
