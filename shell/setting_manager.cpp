/*
 * Connects the side menu, the settings asset and the panel. The switch methods only save the
 * flipped value; the panel is refreshed from the asset when its change event arrives.
 */
#include "shell/setting_manager.h"

#include "shell/audio_manager.h"
#include "shell/setting_so.h"
#include "shell/setting_view.h"

namespace Trelvani {

void SettingManager::Construct(SideMenuEvent& onChooseSideMenu) {
    if (_setting) _setting->LoadSetting();
    if (_settingView) _settingView->_settingManager = this;
    _sideMenuSubscription = onChooseSideMenu.Subscribe(
        [this](const std::string& menuName) { HandleOnChooseSideMenu(menuName); });
    if (_setting)
        _settingSubscription =
            _setting->OnSettingChanged.Subscribe([this] { HandleOnSettingChanged(); });
}

void SettingManager::HandleOnChooseSideMenu(const std::string& menuName) {
    if (menuName != "setting" || !_setting || !_settingView) return;
    // Filled before opening, so the panel never appears with outdated switches.
    _settingView->UpdateUI(_setting->Sfx(), _setting->Bgm());
    _settingView->OpenPanel();
}

void SettingManager::SwitchSfx() {
    if (_setting) _setting->SaveSfx(!_setting->Sfx());
}

void SettingManager::SwitchBgm() {
    if (!_setting) return;
    _setting->SaveBgm(!_setting->Bgm());
    // Must follow the save: ResetBGM reads the music switch, through the audio manager's own
    // settings pointer, to choose between playing and stopping.
    AudioManager::ResetBGM();
}

void SettingManager::HandleOnSettingChanged() {
    if (_setting && _settingView) _settingView->UpdateUI(_setting->Sfx(), _setting->Bgm());
}

}  // namespace Trelvani
