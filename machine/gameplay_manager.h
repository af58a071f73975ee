#pragma once
// The game scene's hub. It owns the player's counters, the recharge value, the one command
// sender and the frame dispatcher, wires every manager and view of the scene in a fixed order,
// opens the connection when the scene starts, and shows the disconnect panel when the connection
// is lost and the quit panel on the back key. It holds no game rules.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "features/feature.h"
#include "net/network_emitter.h"
#include "net/websocket_client.h"
#include "player/recharge_data.h"
#include "player/user_model.h"
#include "scene_services/scene_services.h"

namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

namespace Networking {
class WebsocketManager;
class GameplayNetworkListener;
}  // namespace Networking

class UserCredentialSO;
class LoadingManager;
class GeneralPopupManager;
class MainConfig;
class SettingSO;

// An action queued for the moment the game scene opens ("open_shop" with a product id).
struct LoadActionData {
    std::string actionName;
    std::string payload;
};

// Seconds before the automatic reconnect that follows `failedAttempts` failed ones: 1, 2, 4, 8,
// then 8 again.
int ReconnectDelaySeconds(int failedAttempts);

class GameplayManager : public engine::Component {
    NARVO_COMPONENT(GameplayManager)
public:
    // Class-wide: consumed once by the next hub that starts.
    static std::vector<LoadActionData> LoadActions;

    // Scene-set.
    Networking::WebsocketManager* _websocketManager = nullptr;
    UserCredentialSO* _userCredentialSO = nullptr;
    const MainConfig* _mainConfig = nullptr;
    SettingSO* _settingSO = nullptr;
    LoadingManager* _loadingManager = nullptr;
    engine::Weak<engine::Node> _disconnectPanel;
    engine::Weak<engine::Node> _quitPanel;
    // The disconnect panel's way back and its line that counts down to the next automatic try.
    engine::Weak<engine::Button> _reconnectButton;
    engine::Weak<engine::Text> _reconnectText;
    GeneralPopupManager* _generalPopupManager = nullptr;
    SceneServices _sceneServices;
    // The scene's features, in construction order (scenes/game_features.cpp); the hub owns them.
    std::vector<std::unique_ptr<GameFeature>> _features;

    GameplayManager();
    ~GameplayManager() override;

    // Read-only.
    GeneralPopupManager* GetGeneralPopupManager() const { return _generalPopupManager; }
    Trelvani::UserModel* UserModel() const { return _userModel.get(); }
    Trelvani::RechargeData* RechargeData() const { return _rechargeData.get(); }
    const Networking::NetworkEmitter* Emitter() const { return _networkEmitter.get(); }
    const Networking::GameplayNetworkListener* Listener() const {
        return _gameplayNetworkListener.get();
    }

    // Closes the connection with 1000; `callback` hears the close code.
    void GracefullDisconnect(std::function<void(Networking::WebSocketCloseCode)> callback);

    void Awake() override;
    void Start() override;
    void Update(float dt) override;

private:
    void OnWebsocketClose(Networking::WebSocketCloseCode code);
    void RunLoadActions();
    void KeepLastCounters();
    void ShowLastCounters();
    engine::Routine ReconnectLaterIenum(int seconds);

    bool _authed = false;

    std::unique_ptr<Trelvani::UserModel> _userModel;
    std::unique_ptr<Trelvani::RechargeData> _rechargeData;
    std::unique_ptr<Networking::NetworkEmitter> _networkEmitter;
    std::unique_ptr<Networking::GameplayNetworkListener> _gameplayNetworkListener;
    FeatureContext _context;
    std::vector<engine::Subscription> _subscriptions;
};

}  // namespace Trelvani
