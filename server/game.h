#pragma once
// The game's operations on a player's stored state. Runs on the storage thread only, inside
// the transaction that the storage worker opens around it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/game_rules.h"
#include "server/player_store.h"

namespace narvo::server {

struct GameSettings {
    int64_t startCoin = 5000;
    int64_t startEnergy = 50;
    int64_t startHammer = 1;
    int64_t startStars = 0;
    int64_t startPendingRewards = 0;  // extra pending rewards on a player's first fetch
    bool dailyReward = true;          // the daily login reward of each day with a fetch
    EnergyRules energy;
};

struct RaidOutcome {
    int64_t targetId = 0;
    std::string targetUsername;
    int64_t amount = 0;
    bool success = false;
    Counters targetCounters;  // the raided player's counters after the raid
};

struct SpinReply {
    bool accepted = false;  // false: no energy left
    std::array<std::string_view, 3> slots{};
    std::string_view itemName;
    int64_t amount = 0;
    std::optional<RaidOutcome> raid;
    Counters counters;
};

struct RechargeReply {
    int64_t countdown = 0;
    bool energyAdded = false;
    Counters counters;
};

class PlayerMissing : public std::runtime_error {
public:
    PlayerMissing() : std::runtime_error("player missing") {}
};

class Game {
public:
    using Clock = std::function<int64_t()>;  // unix seconds

    Game(PlayerStore& store, GameSettings settings, uint64_t seed, Clock clock);

    Counters StartCounters() const;
    const GameSettings& Settings() const { return settings_; }
    int64_t Now() const { return clock_(); }

    // `vip`: the player's VIP membership runs, so a raid that hits takes the larger share.
    SpinReply Spin(int64_t playerId, bool vip = false);
    Counters GameData(int64_t playerId);
    RechargeReply CheckRecharge(int64_t playerId);

private:
    Player Load(int64_t playerId, bool* energyAdded = nullptr);
    void Raid(Player& attacker, bool vip, SpinReply& reply);

    PlayerStore& store_;
    GameSettings settings_;
    Rng rng_;
    Clock clock_;
};

}  // namespace narvo::server
