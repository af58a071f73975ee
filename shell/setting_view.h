#pragma once
// The settings panel: the effects and music switches with their icons. It has no _panel field,
// so it shows its own node.
#include <array>
#include <string>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace Trelvani {

class SettingManager;

class SettingView : public engine::Component {
    NARVO_COMPONENT(SettingView)
public:
    // Scene-set sprite names: [0] on, [1] off. The switch faces serve both switches.
    std::array<std::string, 2> _switchSprites;
    std::array<std::string, 2> _sfxIconSprites;
    std::array<std::string, 2> _bgmIconSprites;
    engine::Weak<engine::Image> _sfxIcon;
    engine::Weak<engine::Image> _bgmIcon;
    // A switch button's own image shows its face.
    engine::Weak<engine::Button> _sfxSwitchBtn;
    engine::Weak<engine::Button> _bgmSwitchBtn;
    // Set by SettingManager::Construct.
    SettingManager* _settingManager = nullptr;

    // Raised with "Menu Settings" each time the panel opens, for the analytics writer (which
    // sits in a room above this one) to record the menu opening; nothing listens without it.
    static engine::Event<const std::string&> OnOpenMenu;

    void Construct(SettingManager* settingManager) { _settingManager = settingManager; }
    void OpenPanel();
    void UpdateUI(bool sfx, bool bgm);
    // Bound to the two switch buttons when the view awakes.
    void ClickSfxSwitch();
    void ClickBgmSwitch();

    void Awake() override;
};

}  // namespace Trelvani
