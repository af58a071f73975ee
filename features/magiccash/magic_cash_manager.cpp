/*
 * Connects the magic cash buttons, the views and the network commands. A tap opens its panel or
 * sends a command and returns at once; the answers come in later through the setter methods, which
 * pass them on to the view. The views are held weakly, so an answer that finds no view is dropped.
 * Construct must run before the buttons do anything, since it stores the emitter and adds their
 * listeners.
 */
#include "features/magiccash/magic_cash_manager.h"

#include "engine/base/log.h"
#include "engine/gfx/button.h"
#include "features/magiccash/magic_cash_reward_view.h"
#include "features/magiccash/magic_cash_view.h"
#include "net/client_commands.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "scene_services/general_popup_manager.h"
#include "schema/network_message_generated.h"

namespace Trelvani {

namespace {
// FlatBuffers gives a null pointer for a string field left out of the message; it becomes an empty
// string here.
std::string Str(const flatbuffers::String* s) { return s ? s->str() : std::string(); }
}  // namespace

// The emitter is kept by value. The user model and popup manager are plain pointers that this
// component does not own, so they must outlive its use of them; either may be null.
void MagicCashManager::Construct(const Networking::NetworkEmitter& networkEmitter,
                                 UserModel* userModel, GeneralPopupManager* generalPopupManager) {
    _networkEmitter = networkEmitter;
    _userModel = userModel;
    _generalPopupManager = generalPopupManager;
    if (auto* view = _magicCashView.get()) view->Construct(this);
    if (auto* button = _magicCashIconBtn.get()) {
        button->AddListener([this] {
            // The panel opens before the request is sent, so it shows its earlier content until
            // the answer comes.
            if (auto* view = _magicCashView.get()) view->OpenPanel();
            FetchMagicCash();
        });
    }
    if (auto* button = _hammerBtn.get()) button->AddListener([this] { ClickHammer(); });
    if (auto* button = _hadiahkuBtn.get()) {
        button->AddListener([this] {
            if (auto* view = _magicCashView.get()) view->OpenHadiahkuPanel();
            FetchHadiahku();
        });
    }
}

// One hammer is enough to open the pots; with none the popup shows instead. A missing user model
// counts as having no hammer.
void MagicCashManager::ClickHammer() {
    // Only the check is local; the back end takes the hammer.
    if (_userModel && _userModel->IsEnough(UserItemKey::Hammer, 1)) {
        if (auto* view = _magicCashView.get()) view->OpenPickPotsPanel();
    } else if (_generalPopupManager) {
        _generalPopupManager->Show(kNoHammer);
    }
}

// Sends both indices as the fields stand, which is 0 for each unless they have been set.
void MagicCashManager::FetchMagicCash() {
    _networkEmitter.SendClientCommand(
        Networking::FetchMagicCashCC{_latestWinnerIndex, _latestNotifIndex});
}

void MagicCashManager::FetchHadiahku() {
    _networkEmitter.SendClientCommand(Networking::FetchHadiahkuCC{});
}

// The pots close before the command goes out, so picking another pot needs the panel to be opened
// again.
void MagicCashManager::OpenMagicPot() {
    if (auto* view = _magicCashView.get()) view->ClosePickPotsPanel();
    _networkEmitter.SendClientCommand(Networking::OpenMagicPotCC{});
}

void MagicCashManager::SetCurrentMagicCashAmount(std::int32_t amount) {
    if (auto* view = _magicCashView.get()) view->UpdateAmountText(amount);
}

void MagicCashManager::ClearNotifs() {
    if (auto* view = _magicCashView.get()) view->ClearAllNotifs();
}

void MagicCashManager::ClearWinners() {
    if (auto* view = _magicCashView.get()) view->ClearAllWiners();
}

void MagicCashManager::ClearHadiahku() {
    if (auto* view = _magicCashView.get()) view->ClearAllHadiahku();
}

void MagicCashManager::SetupLatestWinner(const std::string& winnerUsername,
                                         const std::string& detail) {
    if (auto* view = _magicCashView.get()) view->SetupLatestWinner(winnerUsername, detail);
}

void MagicCashManager::AddNewWinner(const std::string& winnerUsername, const std::string& detail) {
    if (auto* view = _magicCashView.get()) view->AddWinner(winnerUsername, detail);
}

void MagicCashManager::AddNewNotif(const std::string& iconName, const std::string& detail,
                                   const std::string& otherUsername) {
    if (auto* view = _magicCashView.get()) view->AddNotif(iconName, detail, otherUsername);
}

// Str copies each field out of the message, so the strings handed to the view do not point into
// the network buffer. The order is detail, code, date, status.
void MagicCashManager::AddHadiahku(const NetworkMessage::Hadiahku& hadiahku) {
    if (auto* view = _magicCashView.get())
        view->AddHadiahkuData(Str(hadiahku.Detail()), Str(hadiahku.Code()), Str(hadiahku.Date()),
                              Str(hadiahku.Status()));
}

void MagicCashManager::OpenMagicCashResult(const std::string& itemName, std::int32_t amount,
                                           const std::string& secretCode,
                                           const std::string& detail) {
    // The claim code stays out of the log.
    engine::log::Info("Open magic pot result: {} {} {}", itemName, amount, detail);
    if (auto* view = _magicCashRewardView.get())
        view->ShowReward(itemName, amount, secretCode, detail);
    // Asks for the state again because opening a pot may have changed the prize pool; this happens
    // even when there is no reward view to show the result.
    FetchMagicCash();
}

}  // namespace Trelvani
