// The settings panel and the gear button, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/settings/settings_feature.h"
#include "scene_services/sidemenu_manager.h"
#include "services/social/link_buttons.h"
#include "shell/setting_manager.h"
#include "shell/setting_view.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::settings_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

namespace {

constexpr float kWindowW = 560;

// One switch row at `y`: the icon on `iconSprite`, its caption and the switch button named after
// `op`, built showing "on" (the view sets the stored faces before the panel opens).
engine::Button* AddSwitchRow(Node* window, const std::string& iconName,
                             const std::string& iconSprite, const std::string& op,
                             const std::string& caption, float y, engine::Image*& icon) {
    icon = AddImage(Place(window, iconName, 50, y, 96, 96), iconSprite);
    AddText(Place(window, op + "Caption", 166, y, 200, 96), caption, 32, TextAnchor::MiddleLeft,
            palette::kCream, true);
    Node* button = Place(window, ButtonName(op), 380, y + 12, 130, 72);
    return AddButton(button, "game/switch_on", "");
}

}  // namespace

SettingManager* BuildSettingPanel(Node* root, SettingSO* setting, const MainConfig* mainConfig) {
    Node* node = AddOverlay(root, Overlay::Panels, "SettingManager");
    auto* manager = node->AddComponent<SettingManager>();
    GeneralPanel panel = AddGeneralPanel(node, "SettingView", 80, 400, kWindowW, 520);
    auto* view = panel.panel->AddComponent<SettingView>();
    Node* window = panel.window;
    AddText(Place(window, "Title", 0, 30, kWindowW, 64), "PENGATURAN", 42, TextAnchor::MiddleCenter,
            palette::kGold, true);

    engine::Image* sfxIcon = nullptr;
    engine::Image* bgmIcon = nullptr;
    view->_switchSprites = {"game/switch_on", "game/switch_off"};
    view->_sfxIconSprites = {"game/sfx_on", "game/sfx_off"};
    view->_bgmIconSprites = {"game/bgm_on", "game/bgm_off"};
    view->_sfxSwitchBtn = AddSwitchRow(window, "SfxIcon", view->_sfxIconSprites[0], "SfxSwitch",
                                       "Efek Suara", 130, sfxIcon);
    view->_bgmSwitchBtn = AddSwitchRow(window, "BgmIcon", view->_bgmIconSprites[0], "BgmSwitch",
                                       "Musik", 260, bgmIcon);
    view->_sfxIcon = sfxIcon;
    view->_bgmIcon = bgmIcon;

    // The game's pages: the official account and the contact's chat.
    Node* instagram = Place(window, ButtonName("Instagram"), 50, 400, 220, 80);
    AddButton(instagram, "game/button_gold", "INSTAGRAM", 28);
    instagram->AddComponent<InstagramBtn>()->_mainConfig = mainConfig;
    Node* whatsApp = Place(window, ButtonName("WA"), 290, 400, 220, 80);
    AddButton(whatsApp, "game/button_gold", "WHATSAPP", 28);
    whatsApp->AddComponent<WABtn>()->_mainConfig = mainConfig;

    AddCloseButton(window, panel.animation, kWindowW - 80, 20, 60, 60, "game/button_red", "X", 32);

    manager->_setting = setting;
    manager->_settingView = view;
    return manager;
}

void BuildSettingButton(Node* topBar) {
    // Hangs below the bar's right end, beside the machine's wheel.
    Node* node = Place(topBar, "SettingButton", 636, 180, 72, 72);
    AddButton(node, "game/gear", "");
    node->GetComponent<engine::Button>()->AddListener(
        [] { SidemenuManager::OnChooseSideMenu.Invoke("setting"); });
}

}  // namespace Trelvani::settings_layout
