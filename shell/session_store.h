#pragma once
// Per-run flags, owned by GameManager and reached as GameManager::Singleton->SessionStore. All
// start false in every run and are never persisted.

namespace Trelvani {

class SessionStore {
public:
    bool AlreadyShowTips() const { return _alreadyShowTips; }
    void SetAlreadyShowTips(bool value) { _alreadyShowTips = value; }
    bool AlreadyShowBattlegroundHelp() const { return _alreadyShowBattlegroundHelp; }
    void SetAlreadyShowBattlegroundHelp(bool value) { _alreadyShowBattlegroundHelp = value; }

private:
    bool _alreadyShowTips = false;
    bool _alreadyShowBattlegroundHelp = false;
};

}  // namespace Trelvani
