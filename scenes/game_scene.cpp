// The game scene, portrait 720 x 1280. Coordinates are canvas units measured from the parent's
// top-left corner. Drawing order is tree order: the hub's disconnect and quit panels come last
// so they cover the loading indicator.
#include "scenes/game_scene.h"

#include "engine/node.h"
#include "engine/widgets.h"
#include "features/notifications/general_popup_manager.h"
#include "features/profiles/user_profile_manager.h"
#include "features/rewards/general_animate_reward_manager.h"
#include "features/rewards/general_reward_manager.h"
#include "machine/coin_view.h"
#include "machine/gameplay_manager.h"
#include "machine/machine_layout.h"
#include "machine/machine_manager.h"
#include "machine/machine_sounds.h"
#include "machine/shield_view.h"
#include "net/websocket_manager.h"
#include "player/energy_bar_view.h"
#include "player/recharge_manager.h"
#include "scenes/game_assets.h"
#include "shell/loading_manager.h"
#include "shell/scene_name.h"
#include "shell/small_components.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {
namespace {

using engine::Color;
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
            {"coin", "game/coin"},
            {"coinbag", "game/coinbag"},
            {"shield", "game/shield_icon"},
            {"energy", "game/energy"},
            {"hammer", "game/hammer"},
            {"star", "game/star"},
        };
        return g;
    }();
    return gallery;
}

Node* Dimmed(Node* parent, const char* name) {
    Node* panel = Fill(parent, name);
    AddImage(panel, "game/dim");
    return panel;
}

GeneralAnimateRewardManager* BuildAnimateReward(Node* root) {
    Node* node = Fill(root, "GeneralAnimateRewardManager");
    auto* manager = node->AddComponent<GeneralAnimateRewardManager>();
    Node* panel = Fill(node, "Panel");
    AddImage(Place(panel, "Burst", 160, 250, 400, 400), "game/reward_burst")->raycastTarget = false;
    manager->_itemImage = AddImage(Place(panel, "ItemImage", 260, 350, 200, 200), "game/shield_icon");
    manager->_itemImage->raycastTarget = false;
    AddImage(Place(panel, "Badge", 400, 340, 96, 96), "game/badge")->raycastTarget = false;
    manager->_badgeText = AddText(Place(panel, "BadgeText", 400, 340, 96, 96), "", 40,
                                  TextAnchor::MiddleCenter, Color::White(), true);
    panel->SetActive(false);
    manager->_panel = panel;
    manager->_spritesGallerySO = &Gallery();
    return manager;
}

GeneralRewardManager* BuildGeneralReward(Node* root) {
    Node* node = Fill(root, "GeneralRewardManager");
    auto* manager = node->AddComponent<GeneralRewardManager>();
    Node* panel = Dimmed(node, "Panel");
    Node* window = Place(panel, "Window", 80, 360, 560, 560);
    AddImage(window, "game/popup", true);
    AddText(Place(window, "Title", 0, 30, 560, 60), "HADIAH!", 44, TextAnchor::MiddleCenter, kGold, true);
    AddImage(Place(window, "Burst", 130, 90, 300, 300), "game/reward_burst");
    manager->_itemImage = AddImage(Place(window, "ItemImage", 200, 160, 160, 160), "game/coin");
    manager->_badgeText = AddText(Place(window, "BadgeText", 40, 350, 480, 60), "", 40,
                                  TextAnchor::MiddleCenter, kGold, true);
    manager->_rewardText = AddText(Place(window, "RewardText", 40, 420, 480, 110), "", 28,
                                   TextAnchor::MiddleCenter, kCream);
    panel->SetActive(false);
    manager->_panel = panel;
    manager->_spritesGallerySO = &Gallery();
    return manager;
}

GeneralPopupManager* BuildPopup(Node* root) {
    Node* node = Fill(root, "GeneralPopupManager");
    auto* manager = node->AddComponent<GeneralPopupManager>();
    Node* panel = Dimmed(node, "Panel");
    Node* window = Place(panel, "Window", 70, 440, 580, 400);
    AddImage(window, "game/popup", true);
    manager->_text = AddText(Place(window, "Text", 40, 50, 500, 210), "", 30, TextAnchor::MiddleCenter, kCream);
    AddButton(Place(window, "CloseButton", 170, 280, 240, 90), "game/button_gold", "OK", 36)
        ->AddListener([panel = engine::Weak<Node>(panel)] {
            if (auto* p = panel.get()) p->SetActive(false);
        });
    panel->SetActive(false);
    manager->_panel = panel;
    return manager;
}

LoadingManager* BuildLoading(Node* root) {
    Node* node = Fill(root, "LoadingManager");
    auto* loading = node->AddComponent<LoadingManager>();
    Node* panel = Fill(node, "LoadingPanel");
    AddImage(panel, "shell/dim");
    AddImage(Place(panel, "Spinner", 296, 560, 128, 128), "shell/spinner");
    AddText(Place(panel, "Label", 160, 700, 400, 50), "Memuat...", 30, TextAnchor::MiddleCenter, kCream);
    panel->SetActive(false);
    loading->_loadingPanel = panel;
    return loading;
}

}  // namespace

void BuildGameScene(Node* root) {
    GameAssets& assets = Assets();
    UserProfileManager::avatarBaseUrl = assets.mainConfig.AvatarBaseUrl();

    auto* websocket = Place(root, "WebsocketManager", 0, 0, 0, 0)->AddComponent<Networking::WebsocketManager>();
    websocket->_wsUrl = assets.mainConfig.WSUrl();
    if (assets.mainConfig.CaFile()) websocket->_caFile = *assets.mainConfig.CaFile();

    AddImage(Fill(root, "Background"), "game/background");

    // Top bar: the player's avatar, coins, shields and stars.
    Node* topBar = Place(root, "TopBar", 0, 0, 720, 112);
    AddImage(topBar, "game/top_bar");
    AddImage(Place(topBar, "AvatarFrame", 12, 10, 92, 92), "game/avatar_frame");
    // Inside the frame's ring: a square picture fits the inner circle.
    engine::Image* avatar = AddImage(Place(topBar, "AvatarImage", 28, 26, 60, 60), "game/avatar_placeholder");
    CoinView* coinView = machine_layout::BuildCoinView(topBar, 116, 24);
    ShieldView* shieldView = machine_layout::BuildShieldView(topBar, 364, 24);
    Node* stars = Place(topBar, "StarPoin", 572, 24, 136, 64);
    AddImage(stars, "game/pill");
    AddImage(Place(stars, "Icon", -6, -4, 72, 72), "game/star");
    AddText(Place(stars, "StarText", 62, 0, 62, 64), "0", 26, TextAnchor::MiddleRight, kCream, true)->wrap = false;

    // The energy row: the bar with its count and the refill countdown badge.
    AddImage(Place(root, "EnergyIcon", 34, 112, 56, 56), "game/energy");
    Node* energyNode = Place(root, "EnergyBarView", 92, 120, 340, 40);
    AddImage(energyNode, "game/energy_bar_bg");
    auto* energyBar = energyNode->AddComponent<EnergyBarView>();
    // The full bar, and over it SpinBar: the used share of the energy, shrinking towards the
    // right edge as the energy fills up (scale 0 when full, 1 when empty).
    AddImage(Place(energyNode, "EnergyFill", 6, 6, 328, 28), "game/energy_bar_fill");
    Node* spinBar = Place(energyNode, "SpinBar", 6, 6, 328, 28);
    spinBar->pivot = {1, 0.5f};
    spinBar->anchoredPosition.x = 6 + 328;
    AddImage(spinBar, "game/energy_bar_used");
    energyBar->_spinBar = spinBar;
    energyBar->_spinText = AddText(Place(energyNode, "SpinText", 0, 0, 340, 40), "0/0", 26,
                                   TextAnchor::MiddleCenter, Color::White(), true);
    energyBar->_refillSfx = machine_sounds::EnergyRefill();
    Node* rechargeNode = Place(root, "RechargeManager", 444, 120, 264, 40);
    auto* recharge = rechargeNode->AddComponent<RechargeManager>();
    Node* rechargeIcon = Fill(rechargeNode, "RechargeIcon");
    AddImage(rechargeIcon, "game/pill");
    engine::Text* countdown = AddText(Fill(rechargeIcon, "CountdownText"), "", 18, TextAnchor::MiddleCenter,
                                      kCream, true);
    countdown->wrap = false;
    recharge->_countdownText = countdown;
    rechargeIcon->SetActive(false);
    recharge->_rechargeIcon = rechargeIcon;

    MachineManager* machine = machine_layout::BuildMachine(root, 0, 168, &assets.userCredential);
    machine->_energyBarView = energyBar;
    // Below the spin button: room for the feature buttons that join with their features.
    AddImage(Place(root, "Deck", 0, 1000, 720, 280), "game/deck");

    machine_layout::BuildCoinsParticleFX(root);
    machine->_bajakView = machine_layout::BuildBajakView(root, &Gallery());
    GeneralAnimateRewardManager* animateReward = BuildAnimateReward(root);
    GeneralRewardManager* generalReward = BuildGeneralReward(root);
    GeneralPopupManager* popup = BuildPopup(root);
    LoadingManager* loading = BuildLoading(root);

    Node* hubNode = Fill(root, "GameplayManager");
    auto* hub = hubNode->AddComponent<GameplayManager>();
    Node* disconnect = Dimmed(hubNode, "DisconnectPanel");
    Node* disconnectWindow = Place(disconnect, "Window", 70, 430, 580, 420);
    AddImage(disconnectWindow, "game/popup", true);
    AddText(Place(disconnectWindow, "Title", 0, 34, 580, 60), "KONEKSI TERPUTUS", 38, TextAnchor::MiddleCenter,
            kGold, true);
    AddText(Place(disconnectWindow, "Message", 40, 104, 500, 150),
            "Sambungan ke server terputus. Periksa internetmu, lalu sambungkan kembali.", 28,
            TextAnchor::MiddleCenter, kCream);
    Node* reconnect = Place(disconnectWindow, "ReconnectButton", 120, 290, 340, 96);
    AddButton(reconnect, "game/button_gold", "SAMBUNG LAGI", 32);
    reconnect->AddComponent<LoadSceneButton>()->_sceneName = SceneName::GameScene;
    disconnect->SetActive(false);

    Node* quit = Dimmed(hubNode, "QuitPanel");
    Node* quitWindow = Place(quit, "Window", 70, 460, 580, 360);
    AddImage(quitWindow, "game/popup", true);
    AddText(Place(quitWindow, "Message", 40, 50, 500, 150), "Apakah kamu yakin ingin keluar dari permainan?", 30,
            TextAnchor::MiddleCenter, kCream);
    Node* quitButton = Place(quitWindow, "QuitButton", 40, 230, 240, 90);
    AddButton(quitButton, "game/button_red", "KELUAR", 34);
    quitButton->AddComponent<QuitGameButton>();
    AddButton(Place(quitWindow, "CloseButton", 300, 230, 240, 90), "game/button_gold", "BATAL", 34)
        ->AddListener([panel = engine::Weak<Node>(quit)] {
            if (auto* p = panel.get()) p->SetActive(false);
        });
    quit->SetActive(false);

    hub->_websocketManager = websocket;
    hub->_userCredentialSO = &assets.userCredential;
    hub->_loadingManager = loading;
    hub->_generalRewardManager = generalReward;
    hub->_generalAnimateRewardManager = animateReward;
    hub->_disconnectPanel = disconnect;
    hub->_quitPanel = quit;
    hub->_machineManager = machine;
    hub->_rechargeManager = recharge;
    hub->_generalPopupManager = popup;
    hub->_coinView = coinView;
    hub->_shieldView = shieldView;

    UserProfileManager::LoadPublicAvatar(assets.userCredential.username, avatar);
}

}  // namespace Trelvani
