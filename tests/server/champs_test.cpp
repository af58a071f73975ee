// The champs periods and the prize event against a real SQLite file and a clock the test moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "server/champs.h"
#include "server/claim_codes.h"
#include "server/leaderboard.h"
#include "server/storage_context.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

class ChampsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-champs-test-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        ConfigureClaimCodes(dir_);
        Open();
    }
    void TearDown() override {
        ctx_.reset();
        ConfigureClaimCodes({});
        std::filesystem::remove_all(dir_);
    }
    // Opening runs the schema steps the file has not had yet.
    void Open() {
        ctx_.reset();
        ctx_ = std::make_unique<StorageContext>(TestDatabase(dir_), GameSettings{}, 1,
                                                [this] { return now_; });
    }
    // Every file in the data directory (the database, its WAL while open) holding `text`.
    std::vector<std::string> FilesHolding(const std::string& text) {
        std::vector<std::string> found;
        for (const auto& file : std::filesystem::directory_iterator(dir_)) {
            std::ifstream in(file.path(), std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            if (bytes.find(text) != std::string::npos) found.push_back(file.path().filename());
        }
        return found;
    }
    int64_t AddPlayer(const std::string& name, int64_t coin = 5000) {
        auto id = ctx_->Store().Insert(name, "hash", "", ctx_->GameRules().StartCounters(), now_);
        auto p = *ctx_->Store().Find(*id);
        p.counters.coin = coin;
        ctx_->Store().SaveCounters(p);
        return *id;
    }
    Counters CountersOf(int64_t id) { return ctx_->Store().Find(id)->counters; }
    // Bets `times` on every hero the player can pay for, so one of them wins.
    void BetOnAll(int64_t id, int times = 1) {
        for (int t = 0; t < times; ++t)
            for (const auto& hero : ChampHeroes())
                if (hero.betPrice <= 2500) champs_.Choose(*ctx_, id, hero.id);
    }

    std::filesystem::path dir_;
    int64_t now_ = kEventAnchor + 100 * kEventWeekSeconds + 3600;
    std::unique_ptr<StorageContext> ctx_;
    Champs champs_{ChampsSettings{60}, 9};
    EventLeaderboard events_{EventSettings{}};
};

TEST_F(ChampsTest, BetsCostTheirPriceAndTooFewCoinsAreRefused) {
    const int64_t alice = AddPlayer("alice", 600);
    auto refused = champs_.Choose(*ctx_, alice, 4);  // 1000 coins
    EXPECT_FALSE(refused["success"]);
    EXPECT_EQ(refused["message"], "coin kamu tidak mencukupi");
    EXPECT_EQ(CountersOf(alice).coin, 600);
    EXPECT_TRUE(champs_.Choose(*ctx_, alice, 3)["success"]);  // 500
    EXPECT_FALSE(champs_.Choose(*ctx_, alice, 99)["success"]);
    EXPECT_EQ(CountersOf(alice).coin, 100);
    EXPECT_TRUE(champs_.Choose(*ctx_, alice, 1)["success"]);  // the last 100
    EXPECT_EQ(CountersOf(alice).coin, 0);
    const int64_t bob = AddPlayer("bob");
    champs_.Choose(*ctx_, bob, 3);
    auto current = champs_.Current(*ctx_, alice);
    EXPECT_EQ(current["id"], 1);
    EXPECT_EQ(current["endDate"], IsoUtc(now_ + 60));
    const auto& hero3 = current["champs"][2];
    EXPECT_EQ(hero3["id"], 3);
    EXPECT_EQ(hero3["totalBetCounter"], 2);
    EXPECT_EQ(hero3["playerBetCounter"], 1);
}

TEST_F(ChampsTest, EndedPeriodPaysTheWinnersOnce) {
    const int64_t alice = AddPlayer("alice");
    const int64_t bob = AddPlayer("bob");
    BetOnAll(alice, 1);
    champs_.Choose(*ctx_, bob, 1);
    EXPECT_EQ(champs_.CheckHistory(*ctx_, alice, 0)["checkedId"], 0);  // still running
    now_ += 61;
    auto result = champs_.CheckHistory(*ctx_, alice, 0);
    ASSERT_EQ(result["checkedId"], 1);
    EXPECT_EQ(result["bets"].size(), 5u);
    ASSERT_TRUE(result["reward"].is_object());
    const std::string winner = result["heroWinner"];
    int64_t reward = 0;
    for (const auto& hero : ChampHeroes())
        if (hero.name == winner) reward = hero.winReward;
    EXPECT_EQ(result["reward"]["quantity"], reward);
    // Newer than the id already seen: nothing.
    EXPECT_EQ(champs_.CheckHistory(*ctx_, alice, 1)["checkedId"], 0);
    const int64_t rewardId = result["reward"]["rewardId"];
    // Someone else's reward is not theirs to claim.
    EXPECT_FALSE(champs_.ClaimReward(*ctx_, bob, rewardId)["success"]);
    const int64_t stars = CountersOf(alice).activityPoin;
    EXPECT_TRUE(champs_.ClaimReward(*ctx_, alice, rewardId)["success"]);
    EXPECT_EQ(CountersOf(alice).activityPoin, stars + reward);
    auto again = champs_.ClaimReward(*ctx_, alice, rewardId);
    EXPECT_FALSE(again["success"]);
    EXPECT_EQ(again["message"], "hadiah sudah diklaim");
    EXPECT_EQ(CountersOf(alice).activityPoin, stars + reward);
    // Period 2 opened with the result; after idle lengths period 3 keeps to the same grid of
    // 60-second lengths from the first start.
    now_ += 600;
    auto next = champs_.Current(*ctx_, alice);
    EXPECT_EQ(next["id"], 3);
    EXPECT_EQ(next["endDate"], IsoUtc(now_ - 1 + 60));
}

TEST_F(ChampsTest, EventRanksTheStarsWonAndCodesThePrizeOnce) {
    const int64_t alice = AddPlayer("alice", 100000);
    const int64_t bob = AddPlayer("bob", 100000);
    BetOnAll(alice, 2);
    BetOnAll(bob, 1);
    now_ += 61;
    auto board = events_.Board(*ctx_, champs_, 0, "");
    ASSERT_EQ(board["leaderboards"].size(), 2u);
    EXPECT_EQ(board["leaderboards"][0]["username"], "alice");
    EXPECT_EQ(board["leaderboards"][1]["username"], "bob");
    EXPECT_TRUE(board["leaderboards"][0]["score"].is_string());
    EXPECT_EQ(events_.Board(*ctx_, champs_, 1, "")["leaderboards"].size(), 1u);
    // While the week runs nobody has a prize.
    EXPECT_EQ(events_.Winner(*ctx_, champs_, alice, "alice")["code"], "");
    now_ += kEventWeekSeconds;
    auto prize = events_.Winner(*ctx_, champs_, alice, "alice");
    const std::string code = prize["code"];
    EXPECT_EQ(code.size(), kEventCodeLength);
    EXPECT_EQ(events_.Winner(*ctx_, champs_, alice, "alice")["code"], code);
    const std::string bobCode = events_.Winner(*ctx_, champs_, bob, "bob")["code"];
    EXPECT_EQ(bobCode.size(), kEventCodeLength);
    EXPECT_NE(bobCode, code);
    // Sealed on disk: neither the open database and its WAL nor the closed file holds a code.
    if (!OnPostgres()) {
        ASSERT_TRUE(std::filesystem::exists(dir_ / "narvo.sqlite3-wal"));
        EXPECT_EQ(FilesHolding(code), std::vector<std::string>{});
        EXPECT_EQ(FilesHolding(bobCode), std::vector<std::string>{});
    }
    ctx_.reset();
    EXPECT_EQ(FilesHolding(code), std::vector<std::string>{});
    // The key file opens them again after a restart: the same code answered.
    Open();
    EXPECT_EQ(events_.Winner(*ctx_, champs_, alice, "alice")["code"], code);
    EXPECT_EQ(events_.Winner(*ctx_, champs_, bob, "bob")["code"], bobCode);
    const int64_t carol = AddPlayer("carol");
    EXPECT_EQ(events_.Winner(*ctx_, champs_, carol, "carol")["code"], "");
    EXPECT_EQ(EventPrize(5), "Hadiah utama: pulsa Rp100.000");
    EXPECT_EQ(EventPrize(6), "Hadiah runner up: pulsa Rp50.000");
    EXPECT_EQ(EventPrize(70), "Hadiah hiburan: pulsa Rp10.000");
    EXPECT_EQ(EventPrize(71), "");
    EXPECT_EQ(EventPeriodText(kEventAnchor, kEventAnchor + kEventWeekSeconds),
              "5 Januari 1970 - 11 Januari 1970");
}

// A database from before the codes were sealed: its clear codes are sealed in place of the old
// table, the player keeps the code given, and the clear text leaves the file.
TEST_F(ChampsTest, ClearCodesOfAnOlderDatabaseAreSealed) {
    const int64_t alice = AddPlayer("alice", 100000);
    BetOnAll(alice, 1);
    now_ += 61 + kEventWeekSeconds;
    const int64_t index = events_.EventIndex(now_) - 1;
    const std::string oldCode = "QWERTYUPAS";
    ctx_->Db().Exec(R"(
CREATE TABLE event_prizes (
    event_index INTEGER NOT NULL,
    player_id INTEGER NOT NULL REFERENCES players(id),
    rank INTEGER NOT NULL,
    code TEXT NOT NULL,
    detail TEXT NOT NULL,
    PRIMARY KEY (event_index, player_id)
);
)");
    {
        auto q = ctx_->Db().Prepare(
            "INSERT INTO event_prizes (event_index, player_id, rank, code, detail) VALUES (?1, "
            "?2, 1, ?3, 'hadiah lama')");
        q->Bind(1, index).Bind(2, alice).Bind(3, oldCode);
        q->Run();
    }
    // The file is one of before the codes were sealed: only its first schema step is recorded.
    ctx_->Db().Exec("DELETE FROM schema_version WHERE version > 1");
    ctx_.reset();
    if (!OnPostgres()) {
        ASSERT_EQ(FilesHolding(oldCode), std::vector<std::string>{"narvo.sqlite3"});
    }
    Open();
    auto prize = events_.Winner(*ctx_, champs_, alice, "alice");
    EXPECT_EQ(prize["code"], oldCode);
    EXPECT_EQ(prize["detail"], "hadiah lama");
    ctx_.reset();
    EXPECT_EQ(FilesHolding(oldCode), std::vector<std::string>{});
    // Opening again finds nothing left to move.
    Open();
    EXPECT_EQ(events_.Winner(*ctx_, champs_, alice, "alice")["code"], oldCode);
}

// A code sealed under a key that was since replaced answers no code, without a crash.
TEST_F(ChampsTest, ACodeUnderAnotherKeyIsNotShown) {
    const int64_t alice = AddPlayer("alice", 100000);
    BetOnAll(alice, 1);
    now_ += 61 + kEventWeekSeconds;
    EXPECT_EQ(events_.Winner(*ctx_, champs_, alice, "alice")["code"].get<std::string>().size(),
              kEventCodeLength);
    ConfigureClaimCodes({});
    EXPECT_EQ(events_.Winner(*ctx_, champs_, alice, "alice")["code"], "");
}

}  // namespace
}  // namespace narvo::server
