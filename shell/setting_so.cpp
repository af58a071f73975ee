/*
 * Keeps the two switches in memory and in the key-value store. Each save updates both before
 * raising the event, so a handler sees the new value whether it reads the field or reloads.
 */
#include "shell/setting_so.h"

#include "engine/base/kv_store.h"

namespace Trelvani {

engine::KeyValueStore& SettingSO::Store() const {
    return _store != nullptr ? *_store : engine::KeyValueStore::Default();
}

void SettingSO::LoadSetting() {
    _sfx = Store().GetInt("sfx", 1) == 1;
    _bgm = Store().GetInt("bgm", 1) == 1;
}

void SettingSO::SaveSfx(bool isOn) {
    _sfx = isOn;
    Store().SetInt("sfx", isOn ? 1 : 0);
    OnSettingChanged.Invoke();
}

void SettingSO::SaveBgm(bool isOn) {
    _bgm = isOn;
    Store().SetInt("bgm", isOn ? 1 : 0);
    OnSettingChanged.Invoke();
}

}  // namespace Trelvani
