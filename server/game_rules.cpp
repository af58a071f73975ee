/*
 * The random generator feeds DrawSpin, which first picks an outcome by weight and then builds
 * reels that match it. The energy functions work on one timestamp, rechargeAt: ApplyRecharge
 * advances it by whole intervals, SpendEnergy restarts it when energy leaves the cap, and
 * RechargeCountdown measures from it. Callers should apply refills before spending or asking for
 * the countdown, since neither does so itself.
 */
#include "server/game_rules.h"

#include <algorithm>
#include <limits>

namespace narvo::server {

namespace {
// Advances the caller's seed by reference, so four calls give four different state words. At most
// one of them can be zero, which matters because xoshiro would stay stuck at an all-zero state.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Valid for k from 1 to 63; a shift by 64 would be undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// DrawSpin walks this list in order, so reordering it changes which roll gives which outcome under
// a fixed seed.
constexpr std::array<Outcome, kOutcomeCount> kOutcomes = {
    Outcome::Jackpot,    Outcome::Raid,           Outcome::ShieldTriple, Outcome::CompasTriple,
    Outcome::FlagTriple, Outcome::TeropongTriple, Outcome::Pair,         Outcome::Nothing};
}  // namespace

Rng::Rng(uint64_t seed) {
    for (auto& word : s_) word = SplitMix(seed);
}

uint64_t Rng::Next() {
    // The result comes from the state before it is advanced below.
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

uint32_t Rng::Below(uint32_t n) {
    // Rejection keeps the result exactly uniform.
    const uint64_t limit =
        std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % n;
    uint64_t v;
    do {
        v = Next();
    } while (v >= limit);
    return static_cast<uint32_t>(v % n);
}

std::string_view SlotItemName(SlotItem item) {
    switch (item) {
        case SlotItem::Coin:
            return "coin";
        case SlotItem::Steal:
            return "steal";
        case SlotItem::Compas:
            return "compas";
        case SlotItem::Flag:
            return "flag";
        case SlotItem::Teropong:
            return "teropong";
        case SlotItem::Shield:
            return "shield";
    }
    return "coin";
}

// The weights add up to 100, matching the Below(100) in DrawSpin. With a smaller sum the spare
// rolls would fall to Nothing; with a larger one the last outcomes would lose part of their share.
int OutcomeWeight(Outcome outcome) {
    switch (outcome) {
        case Outcome::Jackpot:
            return 5;
        case Outcome::Raid:
            return 10;
        case Outcome::ShieldTriple:
            return 8;
        case Outcome::CompasTriple:
            return 4;
        case Outcome::FlagTriple:
            return 4;
        case Outcome::TeropongTriple:
            return 4;
        case Outcome::Pair:
            return 30;
        case Outcome::Nothing:
            return 35;
    }
    return 0;
}

std::array<SlotItem, 3> PairSlots(SlotItem item, Rng& rng) {
    // The offset is 1 to 5 modulo 6, so it never lands back on the item. For Shield (5), a draw of
    // 0 gives Coin (0) and a draw of 4 gives Teropong (4).
    auto other = static_cast<SlotItem>(
        (static_cast<int>(item) + 1 + rng.Below(kSlotItemCount - 1)) % kSlotItemCount);
    std::array<SlotItem, 3> slots{item, item, item};
    slots[rng.Below(3)] = other;
    return slots;
}

std::array<SlotItem, 3> DistinctSlots(Rng& rng) {
    // A partial shuffle: each pick is swapped to the front and later picks start behind it, so no
    // item repeats. The pool must list every SlotItem value.
    std::array<int, kSlotItemCount> pool{0, 1, 2, 3, 4, 5};
    std::array<SlotItem, 3> slots{};
    for (int i = 0; i < 3; ++i) {
        auto j = i + static_cast<int>(rng.Below(static_cast<uint32_t>(kSlotItemCount - i)));
        std::swap(pool[i], pool[j]);
        slots[i] = static_cast<SlotItem>(pool[i]);
    }
    return slots;
}

Draw DrawSpin(Rng& rng) {
    // Subtracts weights until the roll goes negative. A roll of 12 becomes 7 after Jackpot (5) and
    // -3 after Raid (10), so it is a raid.
    int roll = static_cast<int>(rng.Below(100));
    Outcome outcome = Outcome::Nothing;
    for (Outcome o : kOutcomes) {
        roll -= OutcomeWeight(o);
        if (roll < 0) {
            outcome = o;
            break;
        }
    }
    Draw d;
    d.outcome = outcome;
    auto triple = [](SlotItem item) { return std::array<SlotItem, 3>{item, item, item}; };
    switch (outcome) {
        case Outcome::Jackpot:
            d.slots = triple(SlotItem::Coin);
            break;
        case Outcome::Raid:
            d.slots = triple(SlotItem::Steal);
            break;
        case Outcome::ShieldTriple:
            d.slots = triple(SlotItem::Shield);
            break;
        case Outcome::CompasTriple:
            d.slots = triple(SlotItem::Compas);
            break;
        case Outcome::FlagTriple:
            d.slots = triple(SlotItem::Flag);
            break;
        case Outcome::TeropongTriple:
            d.slots = triple(SlotItem::Teropong);
            break;
        case Outcome::Pair:
            d.slots = PairSlots(static_cast<SlotItem>(rng.Below(kSlotItemCount)), rng);
            break;
        case Outcome::Nothing:
            d.slots = DistinctSlots(rng);
            break;
    }
    return d;
}

bool ApplyRecharge(Counters& c, int64_t now, const EnergyRules& rules) {
    if (c.energy >= c.maxEnergy || rules.intervalSeconds <= 0) return false;
    const int64_t elapsed = now - c.rechargeAt;
    // A clock that has moved backwards gives a negative elapsed time and also ends here.
    if (elapsed < rules.intervalSeconds) return false;
    const int64_t steps = elapsed / rules.intervalSeconds;
    c.energy = std::min(c.maxEnergy, c.energy + steps * rules.amount);
    // Moves by whole intervals rather than to now, so the remainder counts towards the next
    // refill. With interval 300, amount 5, rechargeAt 1000 and now 1700, two steps add 10 energy
    // and rechargeAt becomes 1600.
    c.rechargeAt += steps * rules.intervalSeconds;
    return true;
}

int64_t RechargeCountdown(const Counters& c, int64_t now, const EnergyRules& rules) {
    // The floor of 1 keeps the clamp's lower bound from exceeding its upper one.
    const int64_t interval = std::max<int64_t>(1, rules.intervalSeconds);
    if (c.energy >= c.maxEnergy) return interval;
    return std::clamp<int64_t>(c.rechargeAt + interval - now, 1, interval);
}

bool SpendEnergy(Counters& c, int64_t now) {
    if (c.energy < 1) return false;
    // Without this restart, time spent at full energy would count as elapsed and the next load
    // would refill at once.
    if (c.energy >= c.maxEnergy) c.rechargeAt = now;
    c.energy -= 1;
    return true;
}

void AddCoins(Counters& c, int64_t amount) {
    // A negative amount cannot take the balance below zero.
    c.coin = std::clamp<int64_t>(c.coin + amount, 0, std::numeric_limits<int32_t>::max());
}

// Values outside the int32 range stick at the nearest end instead of wrapping.
int32_t WireInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace narvo::server
