#pragma once
// Per-run flags, owned by GameManager and reached as GameManager::Singleton->SessionStore. All
// start false in every run and are never persisted.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Trelvani {

class SessionStore {
public:
    bool AlreadyShowTips() const { return _alreadyShowTips; }
    void SetAlreadyShowTips(bool value) { _alreadyShowTips = value; }
    bool AlreadyShowBattlegroundHelp() const { return _alreadyShowBattlegroundHelp; }
    void SetAlreadyShowBattlegroundHelp(bool value) { _alreadyShowBattlegroundHelp = value; }

    // The player's counters as the last signed-in game scene had them when its connection was
    // lost: a scene that reconnects shows them until the back end sends fresh ones.
    using Counters = std::vector<std::pair<std::string, std::int32_t>>;
    const Counters& LastCounters() const { return _lastCounters; }
    void SetLastCounters(Counters counters) { _lastCounters = std::move(counters); }
    // Attempts at reconnecting since the player asked for it (0: not reconnecting).
    int ReconnectAttempts() const { return _reconnectAttempts; }
    void SetReconnectAttempts(int value) { _reconnectAttempts = value; }

private:
    Counters _lastCounters;
    int _reconnectAttempts = 0;
    bool _alreadyShowTips = false;
    bool _alreadyShowBattlegroundHelp = false;
};

}  // namespace Trelvani
