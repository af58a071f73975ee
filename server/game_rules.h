#pragma once
// The slot machine's rules: the random source, the outcome table, the slot items shown for an
// outcome, and the energy refill clock. Pure functions; storage lives in game.h.
#include <array>
#include <cstdint>
#include <string_view>

#include "server/player_store.h"

namespace narvo::server {

// xoshiro256** seeded through splitmix64: the same seed gives the same spins on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t Next();
    // Uniform in [0, n); n > 0.
    uint32_t Below(uint32_t n);

private:
    std::array<uint64_t, 4> s_{};
};

enum class SlotItem { Coin, Steal, Compas, Flag, Teropong, Shield };
inline constexpr int kSlotItemCount = 6;
std::string_view SlotItemName(SlotItem item);

enum class Outcome {
    Jackpot,
    Raid,
    ShieldTriple,
    CompasTriple,
    FlagTriple,
    TeropongTriple,
    Pair,
    Nothing
};
inline constexpr int kOutcomeCount = 8;

// Weight of each outcome, out of 100.
int OutcomeWeight(Outcome outcome);

struct Draw {
    Outcome outcome = Outcome::Nothing;
    std::array<SlotItem, 3> slots{};
};

// Picks an outcome by weight, then the three slot items that show it.
Draw DrawSpin(Rng& rng);
// Two of `item` and one other item, the odd one at a random reel.
std::array<SlotItem, 3> PairSlots(SlotItem item, Rng& rng);
// Three different items.
std::array<SlotItem, 3> DistinctSlots(Rng& rng);

// Prizes of the outcomes that pay coins or items.
inline constexpr int64_t kJackpotCoins = 5000;
inline constexpr int64_t kCompasCoins = 2000;
inline constexpr int64_t kTeropongCoins = 3000;
inline constexpr int64_t kFullShieldCoins = 1000;
inline constexpr int64_t kPairCoins = 200;
inline constexpr int64_t kNothingCoins = 50;
inline constexpr int64_t kFlagHammers = 1;
inline constexpr int64_t kMaxShield = 3;
// A successful raid takes this share of the target's coins (at least one coin).
inline constexpr int64_t kRaidShareDivisor = 4;
// A VIP member's raid takes twice that share: half of the target's coins.
inline constexpr int64_t kVipRaidShareDivisor = 2;
// Stars ("activityPoin") earned by play: every accepted spin, and more for a raid that hit.
inline constexpr int64_t kStarsPerSpin = 1;
inline constexpr int64_t kStarsPerRaid = 5;

struct EnergyRules {
    int64_t intervalSeconds = 300;
    int64_t amount = 5;
};

// Adds the refills due by `now`; true when energy was added. At full energy nothing changes.
bool ApplyRecharge(Counters& counters, int64_t now, const EnergyRules& rules);
// Seconds to the next refill: the full interval at full energy, never less than 1.
int64_t RechargeCountdown(const Counters& counters, int64_t now, const EnergyRules& rules);
// Spends one energy; false when there is none. Starts the refill clock when energy was full.
bool SpendEnergy(Counters& counters, int64_t now);

// Adds coins, keeping the count within what the wire's int carries.
void AddCoins(Counters& counters, int64_t amount);
int32_t WireInt(int64_t value);

}  // namespace narvo::server
