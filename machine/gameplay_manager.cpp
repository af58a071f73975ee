#include "machine/gameplay_manager.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "features/notifications/general_popup_manager.h"
#include "features/notifications/global_simple_notif_message.h"
#include "features/rewards/general_animate_reward_manager.h"
#include "features/rewards/general_reward_manager.h"
#include "features/rewards/global_reward_message.h"
#include "machine/coin_view.h"
#include "machine/machine_manager.h"
#include "machine/shield_view.h"
#include "machine/spin_result_message.h"
#include "player/gameplay_network_listener.h"
#include "net/websocket_manager.h"
#include "player/recharge_data_message.h"
#include "player/recharge_manager.h"
#include "shell/audio_manager.h"
#include "shell/loading_manager.h"
#include "shell/scene_name.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

std::vector<LoadActionData> GameplayManager::LoadActions;

namespace {

bool EqualsIgnoreCase(const std::string& a, const char* b) {
    const std::string_view bv(b);
    return a.size() == bv.size() && std::equal(a.begin(), a.end(), bv.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

GameplayManager::GameplayManager() = default;
GameplayManager::~GameplayManager() = default;

void GameplayManager::Awake() {
    _userModel = std::make_unique<Trelvani::UserModel>();
    _rechargeData = std::make_unique<Trelvani::RechargeData>();
    _networkEmitter = std::make_unique<Networking::NetworkEmitter>(_websocketManager);

    _userModel->AddUserItem("energy", 0);
    _userModel->AddUserItem("maxEnergy", 0);
    _userModel->AddUserItem("coin", 0);
    _userModel->AddUserItem("shield", 0);

    // Construction order. Managers of features that are not part of this game yet are left out;
    // each joins at its own step.
    if (_machineManager)
        _machineManager->Construct(_networkEmitter.get(), _userModel.get(), _generalAnimateRewardManager,
                                   _generalPopupManager);
    // The energy refill countdown, so the player sees when energy comes back.
    if (_rechargeManager) _rechargeManager->Construct(_networkEmitter.get(), _userModel.get());
    if (_coinView) _coinView->Construct(0);
    if (_shieldView) _shieldView->Construct(0);
}

void GameplayManager::Start() {
    AudioManager::ChangeBGM(SceneName::GameScene);
    if (_loadingManager) _loadingManager->OpenLoading();

    _gameplayNetworkListener =
        std::make_unique<Networking::GameplayNetworkListener>(_websocketManager, _userModel.get());
    auto& listener = *_gameplayNetworkListener;
    listener.AddServerMessage(MessageTag::SpinResult, std::make_unique<Networking::SpinResultMessage>(_machineManager));
    listener.AddServerMessage(MessageTag::RechargeEnergyData,
                              std::make_unique<Networking::RechargeDataMessage>(_rechargeData.get()));
    listener.AddServerMessage(MessageTag::GlobalSimpleNotif,
                              std::make_unique<Networking::GlobalSimpleNotifMessage>(_generalPopupManager));
    listener.AddServerMessage(MessageTag::GlobalReward,
                              std::make_unique<Networking::GlobalRewardMessage>(_generalRewardManager));
    listener.StartListening();

    if (_websocketManager) {
        const std::string username = _userCredentialSO ? _userCredentialSO->username : std::string();
        const std::string token = _userCredentialSO ? _userCredentialSO->token : std::string();
        _websocketManager->Connect(username, token);
        _subscriptions.push_back(_websocketManager->OnWebsocketAuthed.Subscribe([this] {
            if (_loadingManager) _loadingManager->CloseLoading();
        }));
        _subscriptions.push_back(_websocketManager->OnClose.Subscribe(
            [this](Networking::WebSocketCloseCode code) { OnWebsocketClose(code); }));
    }

    RunLoadActions();
}

void GameplayManager::RunLoadActions() {
    if (LoadActions.empty()) return;
    for (const auto& action : LoadActions) {
        if (!EqualsIgnoreCase(action.actionName, "open_shop")) continue;
        // The shop opens here at the product `action.payload` once the shop is part of the game.
    }
    LoadActions.clear();
}

void GameplayManager::OnWebsocketClose(Networking::WebSocketCloseCode code) {
    if (code == Networking::WebSocketCloseCode::Normal) return;
    engine::Node* panel = _disconnectPanel.get();
    if (!panel || panel->IsDestroyPending()) return;
    panel->SetActive(true);
}

void GameplayManager::GracefullDisconnect(std::function<void(Networking::WebSocketCloseCode)> callback) {
    if (!_websocketManager) return;
    if (callback) _subscriptions.push_back(_websocketManager->OnClose.Subscribe(std::move(callback)));
    _websocketManager->Disconnect();
}

void GameplayManager::Update(float) {
    if (engine::Input::GetKeyDown(SDLK_ESCAPE))
        if (auto* panel = _quitPanel.get()) panel->SetActive(true);
}

}  // namespace Trelvani
