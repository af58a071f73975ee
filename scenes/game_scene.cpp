// The game scene, portrait 720 x 1280. Coordinates are canvas units measured from the parent's
// top-left corner. The scene builds its frame and the shared services (popup, side menu,
// tooltip, other players' bubble), lets every feature of the list build its nodes, then adds the
// loading indicator and the hub; the panel kit keeps the overlays (popups, the
// loading indicator, the hub's disconnect and quit panels) above the frame in their order.
#include "scenes/game_scene.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "machine/gameplay_manager.h"
#include "net/websocket_manager.h"
#include "scene_services/public_avatar.h"
#include "scene_services/scene_services.h"
#include "scenes/game_assets.h"
#include "scenes/game_features.h"
#include "shell/loading_manager.h"
#include "shell/scene_name.h"
#include "shell/small_components.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {
namespace {

using engine::Node;
using engine::TextAnchor;
using namespace layout;
using palette::kCream;
using palette::kGold;

const SpritesGallerySO& Gallery() {
    static const SpritesGallerySO gallery = [] {
        SpritesGallerySO g;
        g._defaultItem = {"coin", "game/coin"};
        // Partial-name lookups match the first entry that contains the name.
        g._spriteItems = {
            {"coin", "game/coin"},     {"coinbag", "game/coinbag"}, {"shield", "game/shield_icon"},
            {"energy", "game/energy"}, {"hammer", "game/hammer"},   {"star", "game/star"},
        };
        return g;
    }();
    return gallery;
}

// The hub on the top overlay, with its disconnect and quit panels.
GameplayManager* BuildHub(Node* root) {
    Node* hubNode = AddOverlay(root, Overlay::Disconnect, "GameplayManager");
    auto* hub = hubNode->AddComponent<GameplayManager>();

    Modal disconnect = AddModal(hubNode, "DisconnectPanel", 70, 430, 580, 420);
    AddText(Place(disconnect.window, "Title", 0, 34, 580, 60), "KONEKSI TERPUTUS", 38,
            TextAnchor::MiddleCenter, kGold, true);
    AddText(Place(disconnect.window, "Message", 40, 104, 500, 150),
            "Sambungan ke server terputus. Periksa internetmu, lalu sambungkan kembali.", 28,
            TextAnchor::MiddleCenter, kCream);
    hub->_reconnectText = AddText(Place(disconnect.window, "ReconnectText", 40, 250, 500, 36), "",
                                  24, TextAnchor::MiddleCenter, kGold);
    Node* reconnect = Place(disconnect.window, "ReconnectButton", 120, 290, 340, 96);
    hub->_reconnectButton = AddButton(reconnect, "game/button_gold", "SAMBUNG LAGI", 32);
    reconnect->AddComponent<LoadSceneButton>()->_sceneName = SceneName::GameScene;

    Modal quit = AddModal(hubNode, "QuitPanel", 70, 460, 580, 360);
    AddText(Place(quit.window, "Message", 40, 50, 500, 150),
            "Apakah kamu yakin ingin keluar dari permainan?", 30, TextAnchor::MiddleCenter, kCream);
    Node* quitButton = Place(quit.window, "QuitButton", 40, 230, 240, 90);
    AddButton(quitButton, "game/button_red", "KELUAR", 34);
    quitButton->AddComponent<QuitGameButton>();
    AddCloseButton(quit.window, quit.panel, 300, 230, 240, 90, "game/button_gold", "BATAL", 34);

    hub->_disconnectPanel = disconnect.panel;
    hub->_quitPanel = quit.panel;
    return hub;
}

}  // namespace

void BuildGameScene(Node* root) { BuildGameScene(root, GameSceneFeatures()); }

void BuildGameScene(Node* root, std::vector<std::unique_ptr<GameFeature>> features) {
    GameAssets& assets = Assets();

    auto* websocket =
        Place(root, "WebsocketManager", 0, 0, 0, 0)->AddComponent<Networking::WebsocketManager>();
    websocket->_wsUrl = assets.mainConfig.WSUrl();
    if (assets.mainConfig.CaFile()) websocket->_caFile = *assets.mainConfig.CaFile();
    const auto ms = [](double seconds) {
        return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    };
    websocket->_pingInterval = ms(assets.mainConfig.WebsocketPingSeconds());
    websocket->_pongTimeout = ms(assets.mainConfig.WebsocketPongTimeoutSeconds());

    AddImage(Fill(root, "Background"), "game/background");
    // Top bar: the player's avatar, coins, shields and stars; each joins with its feature.
    Node* topBar = Place(root, "TopBar", 0, 0, 720, 112);
    AddImage(topBar, "game/top_bar");
    // Below the spin button: room for the feature buttons that join with their features.
    Node* deck = Place(root, "Deck", 0, 1000, 720, 280);
    AddImage(deck, "game/deck");

    const SceneServices services =
        scene_services_layout::Build(root, deck, &assets.mainConfig, &assets.userCredential);
    PublicAvatar::baseUrl = assets.mainConfig.AvatarBaseUrl();

    FeatureScene scene;
    scene.root = root;
    scene.topBar = topBar;
    scene.deck = deck;
    scene.gallery = &Gallery();
    scene.mainConfig = &assets.mainConfig;
    scene.userCredentialSO = &assets.userCredential;
    scene.settingSO = &assets.setting;
    scene.services = &services;
    for (auto& feature : features) feature->Build(scene);

    LoadingManager* loading = AddLoadingIndicator(root);
    GameplayManager* hub = BuildHub(root);
    hub->_websocketManager = websocket;
    hub->_userCredentialSO = &assets.userCredential;
    hub->_mainConfig = &assets.mainConfig;
    hub->_settingSO = &assets.setting;
    hub->_loadingManager = loading;
    hub->_sceneServices = services;
    hub->_generalPopupManager = services.popup;
    hub->_features = std::move(features);
}

}  // namespace Trelvani
