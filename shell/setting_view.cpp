/*
 * Draws the two sound switches and passes clicks on. A click goes to the setting manager and
 * changes no picture here; the icons and button faces follow only when UpdateUI is called with the
 * new values.
 */
#include "shell/setting_view.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "shell/setting_manager.h"

namespace Trelvani {

engine::Event<const std::string&> SettingView::OnOpenMenu;

namespace {

void SetFace(engine::Image* image, const std::array<std::string, 2>& sprites, bool on) {
    // Each sprite pair holds the "on" picture first and the "off" picture second.
    if (image) image->sprite = sprites[on ? 0 : 1];
}

engine::Image* FaceOf(engine::Button* button) {
    return button ? button->GetComponent<engine::Image>() : nullptr;
}

}  // namespace

void SettingView::Awake() {
    // The listeners hold a weak handle, so a click that arrives after the view is gone does
    // nothing.
    engine::Weak<SettingView> self(this);
    if (auto* b = _sfxSwitchBtn.get())
        b->AddListener([self] {
            if (auto* v = self.get()) v->ClickSfxSwitch();
        });
    if (auto* b = _bgmSwitchBtn.get())
        b->AddListener([self] {
            if (auto* v = self.get()) v->ClickBgmSwitch();
        });
}

void SettingView::OpenPanel() {
    // Listeners of the menu event run before this panel becomes active.
    OnOpenMenu.Invoke("Menu Settings");
    node()->SetActive(true);
}

void SettingView::UpdateUI(bool sfx, bool bgm) {
    SetFace(_sfxIcon.get(), _sfxIconSprites, sfx);
    SetFace(FaceOf(_sfxSwitchBtn.get()), _switchSprites, sfx);
    SetFace(_bgmIcon.get(), _bgmIconSprites, bgm);
    SetFace(FaceOf(_bgmSwitchBtn.get()), _switchSprites, bgm);
}

void SettingView::ClickSfxSwitch() {
    if (_settingManager) _settingManager->SwitchSfx();
}

void SettingView::ClickBgmSwitch() {
    if (_settingManager) _settingManager->SwitchBgm();
}

}  // namespace Trelvani
