#include "machine/gameplay_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/gfx/button.h"
#include "engine/gfx/input.h"
#include "engine/gfx/text.h"
#include "net/websocket_manager.h"
#include "player/gameplay_network_listener.h"
#include "player/user_item_keys.h"
#include "services/analytics/analytics_manager.h"
#include "shell/audio_manager.h"
#include "shell/game_manager.h"
#include "shell/loading_manager.h"
#include "shell/scene_name.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

// Static, so actions can be queued before a manager exists; its Start then runs them.
std::vector<LoadActionData> GameplayManager::LoadActions;

namespace {

// The sizes are compared first because this form of std::equal would read past the end of a
// shorter b. The casts are needed because tolower is undefined for negative char values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr const char* kKeptCounters[] = {
    UserItemKey::Coin,  UserItemKey::Energy, UserItemKey::MaxEnergy,   UserItemKey::Shield,
    UserItemKey::Video, UserItemKey::Hammer, UserItemKey::ActivityPoin};

SessionStore* Session() {
    return GameManager::Singleton ? &GameManager::Singleton->SessionStore() : nullptr;
}

}  // namespace

int ReconnectDelaySeconds(int failedAttempts) { return 1 << std::clamp(failedAttempts - 1, 0, 3); }

GameplayManager::GameplayManager() = default;
GameplayManager::~GameplayManager() = default;

void GameplayManager::Awake() {
    _userModel = std::make_unique<Trelvani::UserModel>();
    _rechargeData = std::make_unique<Trelvani::RechargeData>();
    _networkEmitter = std::make_unique<Networking::NetworkEmitter>(_websocketManager);

    _userModel->AddUserItem(UserItemKey::Energy, 0);
    _userModel->AddUserItem(UserItemKey::MaxEnergy, 0);
    _userModel->AddUserItem(UserItemKey::Coin, 0);
    _userModel->AddUserItem(UserItemKey::Shield, 0);

    _context.emitter = _networkEmitter.get();
    _context.userModel = _userModel.get();
    _context.rechargeData = _rechargeData.get();
    _context.generalPopupManager = _generalPopupManager;
    _context.loadingManager = _loadingManager;
    _context.userCredentialSO = _userCredentialSO;
    _context.mainConfig = _mainConfig;
    _context.settingSO = _settingSO;
    _context.services = &_sceneServices;
    _context.sceneRoot = node()->Root();

    // The construction order is the order of the feature list.
    for (auto& feature : _features) feature->Construct(_context);

    if (auto* button = _reconnectButton.get()) {
        // The tap reloads the scene (the button's own scene content); from then on the scene
        // retries by itself until it is signed in again.
        button->AddListener([] {
            if (auto* session = Session(); session && session->ReconnectAttempts() == 0)
                session->SetReconnectAttempts(1);
        });
    }
    ShowLastCounters();
}

void GameplayManager::KeepLastCounters() {
    auto* session = Session();
    if (!session || !_authed) return;
    SessionStore::Counters counters;
    for (const char* key : kKeptCounters) {
        const UserItem* item = nullptr;
        if (_userModel->TryGetUserItem(key, item)) counters.emplace_back(key, item->Quantity());
    }
    session->SetLastCounters(std::move(counters));
}

void GameplayManager::ShowLastCounters() {
    auto* session = Session();
    if (!session || session->ReconnectAttempts() == 0) return;
    for (const auto& [key, quantity] : session->LastCounters())
        _userModel->AddUserItem(key, quantity);
}

engine::Routine GameplayManager::ReconnectLaterIenum(int seconds) {
    for (int left = seconds; left > 0; --left) {
        if (auto* text = _reconnectText.get())
            text->text = "Menyambung lagi dalam " + std::to_string(left) + " detik...";
        co_await engine::WaitSeconds{1};
    }
    if (auto* text = _reconnectText.get()) text->text = "Menyambung lagi...";
    engine::log::Info("reconnecting");
    engine::LoadScene(SceneName::GameScene);
}

void GameplayManager::Start() {
    AudioManager::ChangeBGM(SceneName::GameScene);
    if (_loadingManager) _loadingManager->OpenLoading();

    // The dispatcher registers the connection's and the counters' handlers itself, then every
    // feature adds its own, all before the connection opens.
    _gameplayNetworkListener =
        std::make_unique<Networking::GameplayNetworkListener>(_websocketManager, _userModel.get());
    for (auto& feature : _features) feature->RegisterHandlers(*_gameplayNetworkListener, _context);
    _gameplayNetworkListener->StartListening();

    if (_websocketManager) {
        const std::string username =
            _userCredentialSO ? _userCredentialSO->username : std::string();
        const std::string token = _userCredentialSO ? _userCredentialSO->token : std::string();
        _websocketManager->Connect(username, token);
        _subscriptions.push_back(_websocketManager->OnWebsocketAuthed.Subscribe([this] {
            if (_loadingManager) _loadingManager->CloseLoading();
            _authed = true;
            if (auto* session = Session()) session->SetReconnectAttempts(0);
        }));
        _subscriptions.push_back(_websocketManager->OnClose.Subscribe(
            [this](Networking::WebSocketCloseCode code) { OnWebsocketClose(code); }));
    }

    RunLoadActions();
}

void GameplayManager::RunLoadActions() {
    if (LoadActions.empty()) return;
    // Each action goes to the first feature that lists its name ("open_shop" for the shop);
    // names no feature lists are skipped.
    for (const auto& action : LoadActions) {
        bool done = false;
        for (auto& feature : _features) {
            for (const std::string& name : feature->LoadActionNames()) {
                if (!EqualsIgnoreCase(action.actionName, name)) continue;
                // The feature receives the name in its own spelling, so an action queued as
                // "Open_Shop" arrives as "open_shop". The two breaks then end the search, and no
                // second feature gets the same action.
                feature->RunLoadAction(name, action.payload);
                done = true;
                break;
            }
            if (done) break;
        }
    }
    // The list outlives this manager, so without this the next one would run the same actions
    // again.
    LoadActions.clear();
}

void GameplayManager::OnWebsocketClose(Networking::WebSocketCloseCode) {
    // Only a close this side asked for is quiet. A peer's close of any status (1000 too, as a
    // proxy or a back end that drains sends it), a cut and a connection that stopped answering
    // leave the scene without its connection: the player sees the panel and can reconnect.
    if (_websocketManager && _websocketManager->CloseRequested()) return;
    engine::Node* panel = _disconnectPanel.get();
    if (!panel || panel->IsDestroyPending()) return;
    if (auto* analytics = AnalyticsManager::Instance) analytics->WriteDisconnectedEvent();
    KeepLastCounters();
    if (auto* text = _reconnectText.get()) text->text.clear();
    panel->SetActive(true);
    // After the player's tap the scene keeps trying, further apart each time, until the back
    // end answers; the last counters stay on screen meanwhile.
    auto* session = Session();
    if (!session || session->ReconnectAttempts() == 0) return;
    const int failed = session->ReconnectAttempts();
    session->SetReconnectAttempts(failed + 1);
    StartRoutine(ReconnectLaterIenum(ReconnectDelaySeconds(failed)));
}

// The callback may be empty. It is subscribed before Disconnect so that a close reported during
// that call still reaches it; without a connection manager it is not called.
void GameplayManager::GracefullDisconnect(
    std::function<void(Networking::WebSocketCloseCode)> callback) {
    if (!_websocketManager) return;
    if (callback)
        _subscriptions.push_back(_websocketManager->OnClose.Subscribe(std::move(callback)));
    _websocketManager->Disconnect();
}

void GameplayManager::Update(float) {
    if (engine::Input::GetBackKeyDown())
        if (auto* panel = _quitPanel.get()) panel->SetActive(true);
}

}  // namespace Trelvani
