#pragma once
// The slot machine: three reels, the spin button, the reward line, the multiplier label and the
// decorative wheel. A tap sends "spin"; the spin result names the three slot items the reels land
// on, and after the last stop the reward shows (reward line, coin effect, shield popup or raid
// panel) and fresh counters are asked for. The outcome is the back end's alone.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "engine/gfx/audio.h"
#include "machine/bajak_result.h"
#include "net/network_emitter.h"

namespace engine {
class Node;
class Button;
class Text;
class ScrollRect;
}  // namespace engine

namespace Trelvani {

class UserModel;
class UserCredentialSO;
class GeneralAnimateRewardManager;
class GeneralPopupManager;
class BajakView;
class EnergyBarView;

class MachineManager : public engine::Component {
    NARVO_COMPONENT(MachineManager)
public:
    // A spin without a result after this long gives the spin button back (the back end answers
    // a spin it refuses, for example without energy, with a notice and no result).
    static constexpr int kSpinResultTimeoutMs = 10000;

    // Scene-set.
    UserCredentialSO* _userCredentialSO = nullptr;
    engine::AudioClip _spinBtnClip;
    engine::AudioClip _wheelClip;
    engine::AudioClip _wheelFinishClip;
    engine::AudioClip _wheelFinishEndingClip;
    engine::AudioClip _shieldRewardSfx;
    BajakView* _bajakView = nullptr;
    EnergyBarView* _energyBarView = nullptr;
    engine::Weak<engine::Button> _spinButton;
    engine::Weak<engine::Node> _wheel;
    engine::Weak<engine::Text> _rewardText;
    engine::Weak<engine::Text> _multiplierText;
    engine::Weak<engine::ScrollRect> _scrollRect1;
    engine::Weak<engine::ScrollRect> _scrollRect2;
    engine::Weak<engine::ScrollRect> _scrollRect3;
    float _scrollSpeed = 0.01f;
    float _scrollUpSpeed = 0.01f;
    float _scrollUpDuration = 0.3f;
    // The random source of the reels' start items and the lap count: an integer from `min` to
    // `max` inclusive, each equally likely. Scene data; tests fix it.
    std::function<int(int min, int max)> _randomRange;

    void Construct(const Networking::NetworkEmitter* networkEmitter, UserModel* userModel,
                   GeneralAnimateRewardManager* generalAnimateRewardManager,
                   GeneralPopupManager* generalPopupManager);

    void StartSpin(const std::string& item1, const std::string& item2, const std::string& item3,
                   const std::string& rewardItemName, std::int32_t rewardAmount,
                   const BajakResult& bajakResult, std::int32_t multiplier);
    std::int32_t SlotItemNameToNumber(const std::string& slotItemName) const;
    float GetScrollPosByItemID(std::int32_t itemId) const;
    std::int32_t RandomItemID();
    void ShowReward(const std::string& itemName, std::int32_t amount, bool isJackpot,
                    const BajakResult& bajakResult, std::int32_t multiplier);

    bool IsSpinning() const { return _isSpinning; }
    std::int32_t SpinMultiplier() const { return _spinMultiplier; }

    void Update(float dt) override;

private:
    void OnSpinButton();
    int RandomRange(int min, int max);
    engine::Routine WaitConnectionAuthedIenum(const Networking::NetworkEmitter* networkEmitter);
    engine::Routine ScrollUpALittle(std::int32_t target1, std::int32_t target2,
                                    std::int32_t target3, std::function<void()> callback);
    engine::Routine StartScroll(engine::Weak<engine::ScrollRect> scrollRect, int round,
                                std::int32_t target, bool playWheelSound,
                                std::function<void()> callback);
    void ResetRewardText(int delayInSec);
    // Asks the back end for fresh counters ("fetch-game-data").
    void FetchGameData();

    std::map<std::int32_t, float> _posMap;
    std::map<std::string, std::int32_t, std::less<>> _slotItemMap;
    const Networking::NetworkEmitter* _networkEmitter = nullptr;
    GeneralAnimateRewardManager* _generalAnimateRewardManager = nullptr;
    GeneralPopupManager* _generalPopupManager = nullptr;
    UserModel* _userModel = nullptr;
    bool _isSpinning = false;
    std::int32_t _spinMultiplier = 1;
    engine::DelayHandle _spinTimeout;
    std::mt19937 _rng{std::random_device{}()};
};

}  // namespace Trelvani
