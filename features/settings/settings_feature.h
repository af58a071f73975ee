#pragma once
// Settings: the panel of the two sound switches (effects, music), opened when the side menu
// announces "setting". The gear button of the top bar announces the same choice, so the panel
// opens the same way from either control.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class SettingManager;

namespace settings_layout {
// "SettingManager", an overlay of the scene root, with its general panel "SettingView" (hidden):
// the switches "SfxSwitchButton" and "BgmSwitchButton" beside their icons "SfxIcon" and
// "BgmIcon", the social links "InstagramButton" and "WAButton" (their addresses come from
// `mainConfig` at each click), and a "CloseButton".
SettingManager* BuildSettingPanel(engine::Node* root, SettingSO* setting,
                                  const MainConfig* mainConfig);
// The gear "SettingButton" in the top bar; a click announces "setting" to the side menu's
// listeners.
void BuildSettingButton(engine::Node* topBar);
}  // namespace settings_layout

class SettingsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "settings"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<SettingManager> _manager;
};

}  // namespace Trelvani
