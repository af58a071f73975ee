// The game's operations against a real SQLite file in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "server/game.h"
#include "server/storage_context.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

// Works on a StorageContext directly, with no Storage or router around it. Time is the now_ member
// and moves only when a test changes it.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-game-test-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        Open(42);
    }
    void TearDown() override {
        ctx_.reset();
        std::filesystem::remove_all(dir_);
    }
    // The old context is released before another is made for the same directory. The clock lambda
    // reads now_ at each call, so a later change to now_ reaches the open context.
    void Open(uint64_t seed, int64_t startEnergy = 1000) {
        ctx_.reset();
        GameSettings settings;
        settings.startEnergy = startEnergy;
        ctx_ = std::make_unique<StorageContext>(TestDatabase(dir_), settings, seed,
                                                [this] { return now_; });
    }
    // The counters come from the rules, so a new player starts with the energy given to Open.
    int64_t AddPlayer(const std::string& name) {
        auto id = ctx_->Store().Insert(name, "hash", "", ctx_->GameRules().StartCounters(), now_);
        EXPECT_TRUE(id);
        return *id;
    }
    // Reads the row first and changes two fields, so the other counters are written back as they
    // were.
    void SetCounters(int64_t id, int64_t coin, int64_t shield) {
        auto p = *ctx_->Store().Find(id);
        p.counters.coin = coin;
        p.counters.shield = shield;
        ctx_->Store().SaveCounters(p);
    }
    // Spins until a raid happens; every spin is deterministic under the fixed seed.
    SpinReply SpinUntilRaid(int64_t id) {
        // A spin costs one energy, and the default of 1000 covers all the spins of this loop.
        for (int i = 0; i < 1000; ++i) {
            SpinReply r = ctx_->GameRules().Spin(id);
            EXPECT_TRUE(r.accepted);
            if (r.itemName == "steal") return r;
        }
        // The empty reply has no raid, so the caller's ASSERT_TRUE(r.raid) ends the test.
        ADD_FAILURE() << "no raid in 1000 spins";
        return {};
    }

    std::filesystem::path dir_;
    int64_t now_ = 1'700'000'000;
    std::unique_ptr<StorageContext> ctx_;
};

// The target is the only other player, so the raid has to hit it. One of its two shields is spent,
// its coins stay, and both sides get a notification.
TEST_F(GameTest, RaidOnAShieldedTargetFailsAndUsesTheShield) {
    int64_t attacker = AddPlayer("attacker");
    int64_t target = AddPlayer("target");
    SetCounters(target, 8000, 2);
    int64_t coinsBefore = ctx_->Store().Find(attacker)->counters.coin;
    SpinReply r = SpinUntilRaid(attacker);
    ASSERT_TRUE(r.raid);
    EXPECT_EQ(r.raid->targetUsername, "target");
    EXPECT_FALSE(r.raid->success);
    EXPECT_EQ(r.raid->amount, 0);
    EXPECT_EQ(r.amount, 0);
    auto t = *ctx_->Store().Find(target);
    EXPECT_EQ(t.counters.shield, 1);
    EXPECT_EQ(t.counters.coin, 8000);
    // A raid that fails on a shield still counts.
    EXPECT_EQ(ctx_->Store().Find(attacker)->bajakCount, 1);
    auto attackerNotes = ctx_->Store().LatestNotifications(attacker, 50);
    auto targetNotes = ctx_->Store().LatestNotifications(target, 50);
    ASSERT_EQ(attackerNotes.size(), 1u);
    ASSERT_EQ(targetNotes.size(), 1u);
    EXPECT_EQ(attackerNotes[0].otherUsername, "target");
    EXPECT_EQ(targetNotes[0].otherUsername, "attacker");
    EXPECT_EQ(attackerNotes[0].iconName, "shield");
    // Coins gained by the attacker came only from non-raid spins.
    EXPECT_GE(ctx_->Store().Find(attacker)->counters.coin, coinsBefore);
}

TEST_F(GameTest, RaidWithoutShieldTakesAQuarterOfTheCoins) {
    int64_t attacker = AddPlayer("attacker");
    int64_t target = AddPlayer("target");
    // 8001 does not divide by four: a quarter is 2000.25, the raid takes 2000, and 6001 stay.
    SetCounters(target, 8001, 0);
    int64_t before = 0;
    SpinReply r;
    for (int i = 0; i < 1000; ++i) {
        // Read again before each spin because earlier spins may have paid coins; only the raid
        // itself should make the difference of 2000.
        before = ctx_->Store().Find(attacker)->counters.coin;
        r = ctx_->GameRules().Spin(attacker);
        if (r.itemName == "steal") break;
    }
    ASSERT_TRUE(r.raid);
    EXPECT_TRUE(r.raid->success);
    EXPECT_EQ(r.raid->amount, 2000);
    EXPECT_EQ(r.amount, 2000);
    EXPECT_EQ(ctx_->Store().Find(target)->counters.coin, 6001);
    EXPECT_EQ(ctx_->Store().Find(attacker)->counters.coin, before + 2000);
    auto notes = ctx_->Store().LatestNotifications(target, 50);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].content, "attacker membajak 2000 coin darimu");
}

// With no target the reply must not name "steal" at all, so the client is never shown a raid that
// did not happen.
TEST_F(GameTest, WithNobodyToRaidTheStealPaysLikeAPair) {
    int64_t alone = AddPlayer("alone");
    int64_t broke = AddPlayer("broke");
    SetCounters(broke, 0, 0);  // a player without coins is no target
    for (int i = 0; i < 300; ++i) {
        SpinReply r = ctx_->GameRules().Spin(alone);
        EXPECT_FALSE(r.raid);
        EXPECT_NE(r.itemName, "steal");
    }
    EXPECT_EQ(ctx_->Store().Find(alone)->bajakCount, 0);
}

TEST_F(GameTest, ShieldsStopAtThree) {
    int64_t id = AddPlayer("collector");
    int shieldsWon = 0;
    for (int i = 0; i < 1000; ++i) {
        SpinReply r = ctx_->GameRules().Spin(id);
        if (r.itemName == "shield") ++shieldsWon;
        EXPECT_LE(r.counters.shield, 3);
    }
    // A spin names "shield" only when one is really added. Three wins in 1000 spins, ending at
    // three, mean that a full player is told of something else.
    EXPECT_EQ(shieldsWon, 3);
    EXPECT_EQ(ctx_->Store().Find(id)->counters.shield, 3);
}

TEST_F(GameTest, EachSpinCostsOneEnergyUntilNoneIsLeft) {
    Open(42, 3);
    int64_t id = AddPlayer("tired");
    for (int expected : {2, 1, 0}) {
        SpinReply r = ctx_->GameRules().Spin(id);
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.counters.energy, expected);
    }
    SpinReply refused = ctx_->GameRules().Spin(id);
    EXPECT_FALSE(refused.accepted);
    // The refused fourth spin is not counted.
    EXPECT_EQ(ctx_->Store().Find(id)->spinCount, 3);
    // One full interval later the energy goes from 0 back to 3, and the next countdown starts
    // again at 300.
    now_ += 300;
    RechargeReply recharge = ctx_->GameRules().CheckRecharge(id);
    EXPECT_TRUE(recharge.energyAdded);
    EXPECT_EQ(recharge.counters.energy, 3);
    EXPECT_EQ(recharge.countdown, 300);
}

TEST_F(GameTest, SameSeedGivesTheSameGame) {
    auto play = [&](uint64_t seed) {
        // The context is released before its files are deleted. Each run then starts from an empty
        // database, so the seed is the only thing that differs between runs.
        ctx_.reset();
        std::filesystem::remove_all(dir_);
        ForgetTestDatabase(dir_);
        std::filesystem::create_directories(dir_);
        Open(seed);
        int64_t a = AddPlayer("one");
        // Gives the spinning player somebody to raid, so raids can be part of the compared
        // sequence.
        AddPlayer("two");
        std::vector<std::string> seen;
        for (int i = 0; i < 200; ++i) {
            SpinReply r = ctx_->GameRules().Spin(a);
            seen.push_back(std::string(r.slots[0]) + "|" + std::string(r.slots[1]) + "|" +
                           std::string(r.slots[2]) + "|" + std::to_string(r.amount));
        }
        return seen;
    };
    EXPECT_EQ(play(9), play(9));
    // Without this, a game that ignored its seed would pass the line above.
    EXPECT_NE(play(9), play(10));
}

}  // namespace
}  // namespace narvo::server
