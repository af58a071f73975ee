#pragma once
// The seam through which a game feature plugs into the game scene. A feature folder implements
// `GameFeature`: it builds its nodes into the scene (its prefabs live in its own
// `<feature>_layout.cpp`), is constructed with the scene's shared collaborators, and registers
// its frame handlers with the dispatcher, one line per tag:
//
//     void RegisterHandlers(Networking::NetworkListener& listener, const FeatureContext&) override
//     {
//         listener.On<MessageTag::GlobalReward>([m = _manager](const NetworkMessage::GlobalReward&
//         t) {
//             if (auto* manager = m.get()) manager->ShowReward(...);
//         });
//     }
//
// The game scene's features stand in one list (scenes/game_features.cpp), in the hub's
// construction order. The hub calls, for every feature in list order:
//   Build             when the scene's tree is built (before any component wakes);
//   Construct         when the hub is created (its Awake), after seeding the user model;
//   RegisterHandlers  when the hub starts, after its own handlers and before the connection opens;
//   RunLoadAction     for each queued load action whose name the feature lists.
// Adding a feature means its folder and one line in that list.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace Trelvani {

namespace Networking {
class NetworkEmitter;
class NetworkListener;
}  // namespace Networking

class UserModel;
class RechargeData;
class GeneralPopupManager;
struct SceneServices;
class LoadingManager;
class UserCredentialSO;
class MainConfig;
class SettingSO;
class SpritesGallerySO;

// Where a feature puts its nodes: the canvas root for panels and full-canvas layers (the panel
// kit gives them their drawing order), the top bar and the deck below the machine for its
// buttons, the shared picture gallery, and the scene's shared services (built before any
// feature: a feature adds its side-menu entry there).
struct FeatureScene {
    engine::Node* root = nullptr;
    engine::Node* topBar = nullptr;
    engine::Node* deck = nullptr;
    const SpritesGallerySO* gallery = nullptr;
    const MainConfig* mainConfig = nullptr;
    UserCredentialSO* userCredentialSO = nullptr;
    SettingSO* settingSO = nullptr;
    const SceneServices* services = nullptr;
};

// The scene's shared collaborators every feature is constructed with. All pointers are owned
// elsewhere (the hub, the scene, the process) and live as long as the scene.
struct FeatureContext {
    const Networking::NetworkEmitter* emitter = nullptr;
    UserModel* userModel = nullptr;
    RechargeData* rechargeData = nullptr;
    GeneralPopupManager* generalPopupManager = nullptr;
    LoadingManager* loadingManager = nullptr;
    UserCredentialSO* userCredentialSO = nullptr;
    const MainConfig* mainConfig = nullptr;
    SettingSO* settingSO = nullptr;
    // The popup, the side menu, the tooltip and the other player's bubble.
    const SceneServices* services = nullptr;
    engine::Node* sceneRoot = nullptr;
};

class GameFeature {
public:
    virtual ~GameFeature() = default;

    // A short name for logs and tests ("rewards", "machine").
    virtual std::string_view Name() const = 0;

    virtual void Build(FeatureScene& scene) { (void)scene; }
    virtual void Construct(const FeatureContext& context) { (void)context; }
    virtual void RegisterHandlers(Networking::NetworkListener& listener,
                                  const FeatureContext& context) {
        (void)listener;
        (void)context;
    }

    // Optional: the load action names this feature runs (compared ignoring letter case), and
    // running one with its payload.
    virtual std::vector<std::string> LoadActionNames() const { return {}; }
    virtual void RunLoadAction(std::string_view actionName, const std::string& payload) {
        (void)actionName;
        (void)payload;
    }
};

}  // namespace Trelvani
