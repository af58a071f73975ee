/*
 * Runs the refill countdown as a routine that every announced value restarts. Construct makes the
 * subscription and supplies the emitter and the model the routine uses. At zero the routine sends
 * one check request and hides the badge.
 */
#include "player/recharge_manager.h"

#include <string>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "net/client_commands.h"
#include "net/network_emitter.h"
#include "player/recharge_data.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "ui/int_extensions.h"

namespace Trelvani {

void RechargeManager::Construct(const Networking::NetworkEmitter* networkEmitter,
                                UserModel* userModel) {
    _networkEmitter = networkEmitter;
    _userModel = userModel;
    _rechargeSubscription = RechargeData::OnRechargeDataChanged.Subscribe(
        [this](std::int32_t countdown) { HandleOnRechargeDataChanged(countdown); });
}

void RechargeManager::HandleOnRechargeDataChanged(std::int32_t countdown) {
    _countdown = countdown;
    _refreshOnProgress = false;
    if (countdown > 0) Show();
    // The running routine is stopped first: two of them would both decrement _countdown and count
    // too fast.
    StopRoutine(_countdownRoutine);
    _countdownRoutine = StartRoutine(CountdownIenum());
}

void RechargeManager::Show() {
    if (auto* icon = _rechargeIcon.get()) icon->SetActive(true);
}

void RechargeManager::Hide() {
    if (auto* icon = _rechargeIcon.get()) icon->SetActive(false);
}

engine::Routine RechargeManager::CountdownIenum() {
    while (_countdown > 0) {
        co_await engine::WaitSeconds{1.0f};
        // Written before the decrement: a countdown of 3 shows 3, 2 and 1, never 0.
        if (auto* text = _countdownText.get())
            text->text =
                std::string(kCountdownPrefix) + IntExtensions::ToMinuteSecondString(_countdown);
        --_countdown;
        const UserItem* energy = nullptr;
        const UserItem* maxEnergy = nullptr;
        const UserModel* model = _userModel;
        // Until the model holds both items, the badge stays as it was.
        if (model && model->TryGetUserItem(UserItemKey::Energy, energy) &&
            model->TryGetUserItem(UserItemKey::MaxEnergy, maxEnergy)) {
            if (energy->Quantity() < maxEnergy->Quantity())
                Show();
            else
                Hide();
        }
    }
    // One request per received countdown: only HandleOnRechargeDataChanged clears the flag.
    if (_refreshOnProgress) co_return;
    _refreshOnProgress = true;
    if (_networkEmitter) _networkEmitter->SendClientCommand(Networking::CheckRechargeCC{});
    Hide();
}

}  // namespace Trelvani
