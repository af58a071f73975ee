/*
 * Runs a spin from tap to reward. A tap sends the spin command and sets _isSpinning; when the
 * result arrives, StartSpin turns its three names into reel targets and starts a chain of
 * routines. ScrollUpALittle first moves the reels back, StartScroll then turns and lands each one,
 * and the third reel's callback calls ShowReward. ShowReward or the time-out clears _isSpinning,
 * which lets the next tap through. Construct has to run before a spin, since it fills the two
 * lookup maps from the slot item table and hooks up the button.
 */
#include "machine/machine_manager.h"

#include <cmath>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/gfx/widgets.h"
#include "machine/bajak_view.h"
#include "machine/coins_particle_fx.h"
#include "machine/general_animate_reward_manager.h"
#include "machine/slot_items.h"
#include "net/client_commands.h"
#include "player/energy_bar_view.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "shell/audio_manager.h"
#include "shell/user_credential_so.h"
#include "ui/int_extensions.h"

namespace Trelvani {
namespace {

using slot_items::kSlotItems;
using slot_items::kWrapBottom;
using slot_items::kWrapTop;
// Timing of the wheel tick in seconds: the first comes 0.2 after a reel starts its laps, the
// following ones 0.1 apart.
constexpr float kFirstTickDelay = 0.2f;
constexpr float kTickInterval = 0.1f;

// A reel that is gone reads as 0, and SetReelPosition ignores writes to it, so the routines need
// no null checks of their own.
float ReelPosition(const engine::Weak<engine::ScrollRect>& reel) {
    auto* r = reel.get();
    return r ? r->VerticalNormalizedPosition() : 0.f;
}
void SetReelPosition(const engine::Weak<engine::ScrollRect>& reel, float position) {
    if (auto* r = reel.get()) r->SetVerticalNormalizedPosition(position);
}

}  // namespace

void MachineManager::Construct(const Networking::NetworkEmitter* networkEmitter,
                               UserModel* userModel,
                               GeneralAnimateRewardManager* generalAnimateRewardManager,
                               GeneralPopupManager* generalPopupManager) {
    _networkEmitter = networkEmitter;
    _userModel = userModel;
    _generalAnimateRewardManager = generalAnimateRewardManager;
    _generalPopupManager = generalPopupManager;

    // The maps must be filled before the start positions below are picked: operator[] would
    // quietly insert 0 for an id that is not there yet.
    _posMap.clear();
    _slotItemMap.clear();
    for (const auto& item : kSlotItems) {
        _posMap[item.id] = item.position;
        _slotItemMap[item.name] = item.id;
    }

    SetReelPosition(_scrollRect1, _posMap[RandomItemID()]);
    SetReelPosition(_scrollRect2, _posMap[RandomItemID()]);
    SetReelPosition(_scrollRect3, _posMap[RandomItemID()]);
    for (auto* reel : {_scrollRect1.get(), _scrollRect2.get(), _scrollRect3.get()})
        if (reel && reel->node()) reel->node()->SetActive(true);

    if (auto* label = _multiplierText.get()) label->text = "X" + std::to_string(_spinMultiplier);

    // Both counters or neither: a model without one of them shows 0 of 0.
    std::int32_t energy = 0;
    std::int32_t maxEnergy = 0;
    UserItem* energyItem = nullptr;
    UserItem* maxEnergyItem = nullptr;
    if (_userModel && _userModel->TryGetUserItem(UserItemKey::Energy, energyItem) &&
        _userModel->TryGetUserItem(UserItemKey::MaxEnergy, maxEnergyItem)) {
        energy = energyItem->Quantity();
        maxEnergy = maxEnergyItem->Quantity();
    }
    if (_energyBarView) _energyBarView->Construct(energy, maxEnergy);

    if (auto* button = _spinButton.get()) button->AddListener([this] { OnSpinButton(); });

    StartRoutine(WaitConnectionAuthedIenum(networkEmitter));
}

// Holds the first two requests back by checking once per frame until the connection is
// authenticated. A null emitter keeps the loop waiting, so the dereferences after it are reached
// only with a real one.
engine::Routine MachineManager::WaitConnectionAuthedIenum(
    const Networking::NetworkEmitter* networkEmitter) {
    while (!(networkEmitter && networkEmitter->IsWebsocketAuthed())) co_await engine::NextFrame{};
    networkEmitter->SendClientCommand(Networking::FetchGameDataCC{});
    networkEmitter->SendClientCommand(Networking::CheckRechargeCC{});
}

void MachineManager::OnSpinButton() {
    if (_isSpinning) return;
    AudioManager::PlayClip(_spinBtnClip, 1);
    if (auto* button = _spinButton.get()) {
        engine::Node* node = button->node();
        // A tween still running from an earlier tap could leave the button squashed, so it is
        // stopped and the scale put back to 1 before the new one starts.
        engine::tween::Kill(node);
        node->localScale.y = 1;
        engine::tween::NewSequence(node)
            .AppendInterval(0.1f)
            .Append(engine::tween::ScaleY(node, 0.7f, 0.1f))
            .Append(engine::tween::ScaleY(node, 1.f, 0.1f));
    }
    // Set before the command goes out, so that further taps are ignored from here until ShowReward
    // or the time-out clears it.
    _isSpinning = true;
    if (_networkEmitter) _networkEmitter->SendClientCommand(Networking::SpinCC{1});

    // Without a spin result the button would stay dead for the rest of the scene: give it back
    // after the time-out. A result that arrives later still plays.
    _spinTimeout.Cancel();
    _spinTimeout = Delay(kSpinResultTimeoutMs, [this] {
        if (!_isSpinning) return;
        _isSpinning = false;
        engine::log::Warning("spin result not received in time, spin button enabled again");
    });
}

void MachineManager::StartSpin(const std::string& item1, const std::string& item2,
                               const std::string& item3, const std::string& rewardItemName,
                               std::int32_t rewardAmount, const BajakResult& bajakResult,
                               std::int32_t multiplier) {
    // From here on ShowReward gives the button back; a time-out left running could do so while the
    // reels still turn.
    _spinTimeout.Cancel();
    // A result that came after the time-out plays as well; taps wait until its reward shows.
    _isSpinning = true;
    const std::int32_t target1 = SlotItemNameToNumber(item1);
    const std::int32_t target2 = SlotItemNameToNumber(item2);
    const std::int32_t target3 = SlotItemNameToNumber(item3);
    // Compares the names, not the ids, and needs all three equal: coin, coin, flag is no jackpot.
    const bool isJackpot = item1 == item2 && item1 == item3;
    // The callback runs long after this call has returned, so it captures copies of the reference
    // parameters.
    StartRoutine(ScrollUpALittle(
        target1, target2, target3,
        [this, rewardItemName, rewardAmount, isJackpot, bajakResult, multiplier] {
            ShowReward(rewardItemName, rewardAmount, isJackpot, bajakResult, multiplier);
        }));
}

// An unknown name is logged and treated as id 1, the coin, so the reel still has a place to land.
std::int32_t MachineManager::SlotItemNameToNumber(const std::string& slotItemName) const {
    auto it = _slotItemMap.find(slotItemName);
    if (it != _slotItemMap.end()) return it->second;
    engine::log::Error("Item name " + slotItemName + " not found in maps");
    return 1;
}

// An id without an entry falls back to the position of item 1. While the map is still empty,
// before Construct, the first table row serves instead, which is also the coin at 0.19.
float MachineManager::GetScrollPosByItemID(std::int32_t itemId) const {
    auto it = _posMap.find(itemId);
    return it != _posMap.end() ? it->second
           : _posMap.count(1)  ? _posMap.at(1)
                               : kSlotItems[0].position;
}

// Both ends are inclusive and match the ids 1 to 6 in kSlotItems; adding an item there means
// widening this range as well.
std::int32_t MachineManager::RandomItemID() { return RandomRange(1, 6); }

int MachineManager::RandomRange(int min, int max) {
    // An injected source is clamped, so a value outside the range cannot yield an item id or lap
    // count the reels do not expect.
    if (_randomRange) return std::clamp(_randomRange(min, max), min, max);
    return std::uniform_int_distribution<int>(min, max)(_rng);
}

// Lowers all three positions together for _scrollUpDuration, against the direction of the spin,
// then starts one StartScroll per reel and ends without waiting for them. The callback is taken by
// value because the routine goes on after its caller has returned.
engine::Routine MachineManager::ScrollUpALittle(std::int32_t target1, std::int32_t target2,
                                                std::int32_t target3,
                                                std::function<void()> callback) {
    float timer = _scrollUpDuration;
    while (timer > 0) {
        const float dt = engine::Time::deltaTime();
        for (auto* reel : {&_scrollRect1, &_scrollRect2, &_scrollRect3})
            SetReelPosition(*reel, ReelPosition(*reel) - _scrollUpSpeed * dt);
        timer -= dt;
        co_await engine::NextFrame{};
    }
    // One draw serves all reels, and each next reel gets two more laps so that they stop one after
    // another: a draw of 3 gives 3, 5 and 7 laps. The third stops last, so it alone carries the
    // sound and the callback.
    const int rounds = RandomRange(3, 6);
    StartRoutine(StartScroll(_scrollRect1, rounds, target1, false, {}));
    StartRoutine(StartScroll(_scrollRect2, rounds + 2, target2, false, {}));
    StartRoutine(StartScroll(_scrollRect3, rounds + 4, target3, true, std::move(callback)));
}

// Turns one reel for `round` laps, then scrolls on to the target's position and stops there. Only
// the reel with playWheelSound set ticks, plays the ending clip and runs the callback; the others
// finish after their stop sound.
engine::Routine MachineManager::StartScroll(engine::Weak<engine::ScrollRect> scrollRect, int round,
                                            std::int32_t target, bool playWheelSound,
                                            std::function<void()> callback) {
    engine::log::Info("round {} , target {}", round, target);
    float tickTimer = kFirstTickDelay;
    auto tick = [&](float dt) {
        tickTimer -= dt;
        if (playWheelSound && tickTimer <= 0) {
            // The timer restarts from the full interval instead of catching up, so a long frame
            // gives one tick, not a burst.
            tickTimer = kTickInterval;
            AudioManager::PlayClip(_wheelClip, 1);
        }
    };

    while (round > 0) {
        const float dt = engine::Time::deltaTime();
        float position = ReelPosition(scrollRect) + _scrollSpeed * dt;
        // The overshoot is dropped: 0.975 becomes exactly 0.03. Each wrap counts as a lap, the
        // first one too, even if the reel began partway up.
        if (position >= kWrapTop) {
            position = kWrapBottom;
            --round;
        }
        SetReelPosition(scrollRect, position);
        tick(dt);
        co_await engine::NextFrame{};
    }

    // The last wrap left the reel at 0.03, below the lowest item position, so the target is
    // approached from below. The coin at 0.19 is 0.16 away, while steal at 0.97 takes a whole
    // further lap.
    const float landing = GetScrollPosByItemID(target);
    while (ReelPosition(scrollRect) < landing) {
        const float dt = engine::Time::deltaTime();
        const float position = ReelPosition(scrollRect) + _scrollSpeed * dt;
        SetReelPosition(scrollRect, position);
        tick(dt);
        co_await engine::NextFrame{};
        // A position the scroll view cannot hold (no strip) would never reach the target.
        if (!scrollRect) break;
    }
    // The last step usually overshoots, for example from 0.185 to 0.195 for the coin; this puts
    // the reel exactly on 0.19.
    SetReelPosition(scrollRect, landing);
    AudioManager::PlayClip(_wheelFinishClip, 1);

    if (!playWheelSound) co_return;
    // A short pause keeps the ending clip apart from the stop sound; the reward follows only after
    // it.
    co_await engine::WaitSeconds{0.2f};
    AudioManager::PlayClip(_wheelFinishEndingClip, 1);
    if (callback) callback();
}

void MachineManager::ShowReward(const std::string& itemName, std::int32_t amount, bool isJackpot,
                                const BajakResult& bajakResult, std::int32_t multiplier) {
    engine::log::Info("Play rewarda tadam!!");
    // Turned off only when a raid panel is there to call FetchGameData later; a steal without a
    // panel still fetches at once.
    bool fetchNow = true;
    auto* rewardText = _rewardText.get();
    if (itemName == "shield") {
        if (rewardText) rewardText->text = std::to_string(amount) + " Perisai";
        if (_generalAnimateRewardManager)
            _generalAnimateRewardManager->ShowReward(
                IntExtensions::ToIntegerString(amount, false, ""), "shield", _shieldRewardSfx, 2);
    } else if (itemName == "steal") {
        if (rewardText) rewardText->text = "steal";
        if (_bajakView) {
            const std::string attacker =
                _userCredentialSO ? _userCredentialSO->username : std::string();
            const bool isVIPActive = _userModel && _userModel->IsVIPActive();
            // The counters are asked for once the strip shows the haul, so the coin counter
            // does not give the amount away before the panel does.
            engine::Weak<MachineManager> self(this);
            // The callback holds the machine weakly, so it does nothing if the machine is gone by
            // the time the panel calls it.
            _bajakView->Show(attacker, bajakResult.targetUsername, bajakResult.isSuccess,
                             bajakResult.amount, multiplier, isVIPActive, [self] {
                                 if (auto* machine = self.get()) machine->FetchGameData();
                             });
            fetchNow = false;
        }
    } else {
        const std::string amountText = IntExtensions::ToIntegerString(amount, false, "");
        if (rewardText) {
            // The multiplier is added only when it is not 1; a value of 3 appends "   X3" to the
            // line.
            rewardText->text =
                multiplier == 1 ? amountText + " " + itemName
                                : amountText + " " + itemName + "   X" + std::to_string(multiplier);
        }
        if (isJackpot)
            CoinsParticleFX::PlayJackpotCoin();
        else
            CoinsParticleFX::PlaySimpleCoin();
    }

    // Taps are accepted again from here, without waiting for the raid panel's callback or for the
    // reward line to clear.
    _isSpinning = false;
    if (fetchNow) FetchGameData();
    ResetRewardText(2);
}

void MachineManager::FetchGameData() {
    if (_networkEmitter) _networkEmitter->SendClientCommand(Networking::FetchGameDataCC{});
}

void MachineManager::ResetRewardText(int delayInSec) {
    // Not cancelled by a later spin: the line of a quick next spin may be cleared early.
    engine::Weak<engine::Text> label = _rewardText;
    // The lambda captures only the weak label and not this, so it can fire after the machine or
    // the label is gone.
    Delay(delayInSec * 1000, [label] {
        if (auto* text = label.get()) text->text.clear();
    });
}

void MachineManager::Update(float dt) {
    // Scaled by dt, so the wheel turns at the same speed at any frame rate, whether or not a spin
    // is running.
    if (auto* wheel = _wheel.get()) wheel->localRotationZ -= 5.f * dt;
}

}  // namespace Trelvani
