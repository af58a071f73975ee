#pragma once
// The sound switches of the game scene's settings panel: flips them in the settings asset and
// keeps the panel in step with it.
#include <string>

#include "engine/base/event.h"
#include "engine/core/component.h"

namespace Trelvani {

class SettingSO;
class SettingView;

class SettingManager : public engine::Component {
    NARVO_COMPONENT(SettingManager)
public:
    using SideMenuEvent = engine::Event<const std::string&>;

    // Scene-set.
    SettingSO* _setting = nullptr;
    SettingView* _settingView = nullptr;

    // Loads the settings, hands the view this manager, and listens to the side menu's choice
    // event (SidemenuManager::OnChooseSideMenu, passed in by the scene's wiring, which sits above
    // both rooms) and to the settings' change event. Both subscriptions end with this component.
    void Construct(SideMenuEvent& onChooseSideMenu);

    void SwitchSfx();
    // Also starts or stops the music at once.
    void SwitchBgm();
    // "setting": fills the panel with the stored switches and opens it; other names are ignored.
    void HandleOnChooseSideMenu(const std::string& menuName);
    void HandleOnSettingChanged();

private:
    engine::Subscription _sideMenuSubscription;
    engine::Subscription _settingSubscription;
};

}  // namespace Trelvani
