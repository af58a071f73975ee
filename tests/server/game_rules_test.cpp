/*
 * Tests the rules of a spin and of energy without storage, on plain counters and a seeded
 * generator. Spins are checked in two ways: how often an outcome comes up, and whether the three
 * slots agree with it. Energy is checked through spending, refilling and the countdown shown to
 * the player, which all share the energy and rechargeAt fields. Time is passed in as a number, so
 * no test waits.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "server/game_rules.h"

namespace narvo::server {
namespace {

TEST(GameRules, OutcomeMixFollowsTheWeightsWithAFixedSeed) {
    Rng rng(20240601);
    constexpr int kSpins = 200000;
    std::map<Outcome, int> counts;
    for (int i = 0; i < kSpins; ++i) counts[DrawSpin(rng).outcome] += 1;
    int weightSum = 0;
    for (int o = 0; o < kOutcomeCount; ++o) {
        auto outcome = static_cast<Outcome>(o);
        weightSum += OutcomeWeight(outcome);
        // As the weights add up to 100, a weight is also a percentage. A weight of 10 expects
        // 20000 of the 200000 spins, and the tolerance of 0.5 points allows 1000 either way. An
        // outcome that did not come up reads as 0 from the map.
        double share = 100.0 * counts[outcome] / kSpins;
        EXPECT_NEAR(share, OutcomeWeight(outcome), 0.5) << "outcome " << o;
    }
    EXPECT_EQ(weightSum, 100);
}

TEST(GameRules, SlotsShowTheOutcome) {
    Rng rng(99);
    const std::map<Outcome, SlotItem> triples = {
        {Outcome::Jackpot, SlotItem::Coin},        {Outcome::Raid, SlotItem::Steal},
        {Outcome::ShieldTriple, SlotItem::Shield}, {Outcome::CompasTriple, SlotItem::Compas},
        {Outcome::FlagTriple, SlotItem::Flag},     {Outcome::TeropongTriple, SlotItem::Teropong}};
    for (int i = 0; i < 20000; ++i) {
        Draw d = DrawSpin(rng);
        // The number of different items tells the cases apart: one for a triple, two for a pair,
        // three for the rest.
        std::set<SlotItem> distinct(d.slots.begin(), d.slots.end());
        if (auto it = triples.find(d.outcome); it != triples.end()) {
            EXPECT_EQ(distinct, std::set<SlotItem>{it->second});
        } else if (d.outcome == Outcome::Pair) {
            EXPECT_EQ(distinct.size(), 2u);
        } else {
            EXPECT_EQ(distinct.size(), 3u);
        }
    }
}

TEST(GameRules, SameSeedSameSpins) {
    Rng a(5), b(5), c(6);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        Draw da = DrawSpin(a), db = DrawSpin(b), dc = DrawSpin(c);
        EXPECT_EQ(da.slots, db.slots);
        // Two seeds may agree on single spins, so one difference within the 100 is enough.
        differs = differs || da.slots != dc.slots;
    }
    EXPECT_TRUE(differs);
}

TEST(GameRules, PairSlotsPutTheOddItemAnywhere) {
    Rng rng(1);
    std::set<int> oddPositions;
    for (int i = 0; i < 300; ++i) {
        auto slots = PairSlots(SlotItem::Steal, rng);
        int others = 0;
        for (int r = 0; r < 3; ++r) {
            if (slots[r] != SlotItem::Steal) {
                ++others;
                oddPositions.insert(r);
            }
        }
        EXPECT_EQ(others, 1);
    }
    // A set with all three positions shows that the odd item is not tied to one reel.
    EXPECT_EQ(oddPositions, (std::set<int>{0, 1, 2}));
}

// One row of the table: the counters and time going in, then what a refill must leave behind.
struct RechargeCase {
    int64_t energy, maxEnergy, rechargeAt, now;
    bool added;
    int64_t energyAfter, rechargeAtAfter, countdownAfter;
};

TEST(GameRules, RechargeTable) {
    const EnergyRules rules{300, 5};
    const RechargeCase cases[] = {
        // energy, max, at, now -> added, energy, at, countdown
        {50, 50, 0, 10000, false, 50, 0, 300},  // full: the whole interval
        {49, 50, 1000, 1000, false, 49, 1000, 300},
        {49, 50, 1000, 1299, false, 49, 1000, 1},  // one second left, never 0
        {40, 50, 1000, 1300, true, 45, 1300, 300},
        {40, 50, 1000, 1450, true, 45, 1300, 150},
        {40, 50, 1000, 1900, true, 50, 1900, 300},    // two refills
        {0, 50, 0, 300 * 100, true, 50, 30000, 300},  // capped
        {48, 50, 1000, 1300, true, 50, 1300, 300},
        {60, 50, 1000, 99999, false, 60, 1000, 300},  // above the maximum stays
    };
    for (const auto& c : cases) {
        Counters counters;
        counters.energy = c.energy;
        counters.maxEnergy = c.maxEnergy;
        counters.rechargeAt = c.rechargeAt;
        // Only whole intervals are used up. From 1000 to 1450 is 450 seconds: one interval adds 5
        // energy, rechargeAt moves to 1300 rather than 1450, and the 150 seconds already waited
        // still count, leaving 150.
        EXPECT_EQ(ApplyRecharge(counters, c.now, rules), c.added) << c.energy << "@" << c.now;
        EXPECT_EQ(counters.energy, c.energyAfter) << c.energy << "@" << c.now;
        // With full energy the countdown is the whole interval whatever rechargeAt holds, so its
        // value is compared only below the maximum.
        if (counters.energy < counters.maxEnergy) {
            EXPECT_EQ(counters.rechargeAt, c.rechargeAtAfter);
        }
        EXPECT_EQ(RechargeCountdown(counters, c.now, rules), c.countdownAfter)
            << c.energy << "@" << c.now;
    }
}

TEST(GameRules, CountdownIsNeverBelowOne) {
    const EnergyRules rules{300, 5};
    Counters c;
    c.energy = 10;
    c.maxEnergy = 50;
    c.rechargeAt = 5000;
    // Called without a refill first. The times lie before rechargeAt, where plain subtraction
    // would exceed 300, and long after it, where it would go negative.
    for (int64_t now : {0, 4999, 5000, 5299, 5300, 6000, 100000}) {
        int64_t countdown = RechargeCountdown(c, now, rules);
        EXPECT_GE(countdown, 1) << now;
        EXPECT_LE(countdown, 300) << now;
    }
}

TEST(GameRules, SpendingFromFullStartsTheClock) {
    Counters c;
    c.energy = 50;
    c.maxEnergy = 50;
    c.rechargeAt = 1;
    EXPECT_TRUE(SpendEnergy(c, 777));
    EXPECT_EQ(c.energy, 49);
    EXPECT_EQ(c.rechargeAt, 777);
    // The second spend starts below the maximum, so it must leave the running clock at 777;
    // restarting it would push the refill back with each spin.
    EXPECT_TRUE(SpendEnergy(c, 800));
    EXPECT_EQ(c.rechargeAt, 777);
    c.energy = 0;
    EXPECT_FALSE(SpendEnergy(c, 900));
    EXPECT_EQ(c.energy, 0);
}

TEST(GameRules, CoinsStayWithinTheWireInt) {
    Counters c;
    c.coin = 2'147'483'000;
    // The sum would be 2147488000, above the largest 32-bit signed integer, so it stops at that
    // limit instead of wrapping.
    AddCoins(c, 5000);
    EXPECT_EQ(c.coin, 2'147'483'647);
    EXPECT_EQ(WireInt(int64_t{1} << 40), 2'147'483'647);
}

}  // namespace
}  // namespace narvo::server
