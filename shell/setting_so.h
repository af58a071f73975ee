#pragma once
// The sound settings asset: the effects and music switches, kept in the persistent key-value
// store under "sfx" and "bgm" (1 on, 0 off; absent reads as on, any value but 1 as off).
#include "engine/base/event.h"

namespace engine {
class KeyValueStore;
}

namespace Trelvani {

class SettingSO {
public:
    bool Sfx() const { return _sfx; }
    bool Bgm() const { return _bgm; }

    // Raised after either switch was saved. Handlers run in subscription order.
    engine::Event<> OnSettingChanged;

    // Reads both switches; raises no event.
    void LoadSetting();
    void SaveSfx(bool isOn);
    void SaveBgm(bool isOn);

    // The store this asset reads and writes; the process-wide store unless set (tests).
    void UseStore(engine::KeyValueStore* store) { _store = store; }

private:
    engine::KeyValueStore& Store() const;

    bool _sfx = true;
    bool _bgm = true;
    engine::KeyValueStore* _store = nullptr;
};

}  // namespace Trelvani
