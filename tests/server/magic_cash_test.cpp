// Magic cash and the daily missions against a real SQLite file: the pot takes one hammer and
// pays once, magic cash prizes keep their claim code sealed on disk, Hadiahku lists the prizes
// with their status, and missions count the day's spins and raids and pay their prize once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/claim_codes.h"
#include "server/magic_cash.h"
#include "server/missions.h"
#include "server/storage_context.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

namespace NM = NetworkMessage;

int32_t TagOf(const Frame& f) {
    return static_cast<int32_t>(f[0] | (f[1] << 8) | (f[2] << 16) | (f[3] << 24));
}
template <typename T>
const T* Table(const Frame& f) {
    return flatbuffers::GetRoot<T>(f.data() + 4);
}

class MagicCashTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-magic-test-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        ConfigureMissions(MissionRules{});
        Open(false);
    }
    void TearDown() override {
        ctx_.reset();
        ConfigureMagicCash(MagicCashRules{});
        ConfigureClaimCodes({});
        ConfigureMissions(MissionRules{});
        std::filesystem::remove_all(dir_);
    }
    void Open(bool firstPotMagicCash) {
        ctx_.reset();
        ConfigureClaimCodes(dir_);
        ConfigureMagicCash(MagicCashRules{firstPotMagicCash, 9});
        ctx_ = std::make_unique<StorageContext>(TestDatabase(dir_), GameSettings{}, 9,
                                                [this] { return now_; });
    }
    int64_t AddPlayer(const std::string& name, int64_t hammers) {
        Counters start = ctx_->GameRules().StartCounters();
        start.hammer = hammers;
        auto id = ctx_->Store().Insert(name, "hash", "", start, now_);
        EXPECT_TRUE(id);
        return *id;
    }
    Counters CountersOf(int64_t id) { return ctx_->Store().Find(id)->counters; }
    std::string FileBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
    int64_t now_ = 1'798'934'400;  // 2027-01-03 00:00 UTC
    std::unique_ptr<StorageContext> ctx_;
};

TEST_F(MagicCashTest, NoHammerIsRefusedWithANoticeAndChangesNothing) {
    const int64_t id = AddPlayer("tanpapalu", 0);
    const Counters before = CountersOf(id);
    auto frames = OpenMagicPot(*ctx_, id);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(TagOf(frames[0]), static_cast<int32_t>(NM::MessageTag::GlobalSimpleNotif));
    EXPECT_EQ(Table<NM::GlobalSimpleNotif>(frames[0])->Message()->str(), kNoHammer);
    const Counters after = CountersOf(id);
    EXPECT_EQ(after.coin, before.coin);
    EXPECT_EQ(after.hammer, 0);
    auto data = FetchMagicCash(*ctx_);
    EXPECT_EQ(Table<NM::MagicCashData>(data[0])->TotalAmount(), kMagicCashStartPool);
}

// Every pot takes exactly one hammer and pays exactly the prize it names; the pool grows per pot
// and pays the magic cash it gives away.
TEST_F(MagicCashTest, EachPotTakesOneHammerAndPaysWhatItAnnounces) {
    const int64_t id = AddPlayer("tukangpalu", 200);
    int64_t pool = kMagicCashStartPool;
    int magicCash = 0;
    for (int i = 0; i < 200; ++i) {
        const Counters before = CountersOf(id);
        auto frames = OpenMagicPot(*ctx_, id);
        ASSERT_EQ(frames.size(), 2u);
        ASSERT_EQ(TagOf(frames[0]), static_cast<int32_t>(NM::MessageTag::OpenMagicPot));
        ASSERT_EQ(TagOf(frames[1]), static_cast<int32_t>(NM::MessageTag::PlayerGameData));
        const auto* result = Table<NM::OpenMagicPotResult>(frames[0]);
        const std::string item = result->ItemName()->str();
        const Counters after = CountersOf(id);
        int64_t hammerGain = 0;
        pool += kMagicCashPoolPerPot;
        if (item == "coin") {
            EXPECT_EQ(after.coin - before.coin, result->Amount());
        } else if (item == "energy") {
            EXPECT_EQ(after.energy - before.energy, result->Amount());
        } else if (item == "shield") {
            EXPECT_EQ(after.shield - before.shield, 1);
        } else if (item == "hammer") {
            hammerGain = 1;
        } else {
            ASSERT_EQ(item, "MagicCash");
            ++magicCash;
            pool -= result->Amount();
            ASSERT_NE(result->Code(), nullptr);
            EXPECT_EQ(result->Code()->size(), 11u);
        }
        if (item != "MagicCash") {
            EXPECT_EQ(result->Code(), nullptr) << item;
        }
        EXPECT_EQ(after.hammer, before.hammer - 1 + hammerGain);
        EXPECT_EQ(Table<NM::PlayerGameData>(frames[1])->Hammer(), after.hammer);
    }
    EXPECT_GT(magicCash, 0);
    EXPECT_LT(magicCash, 40);  // rare
    auto data = FetchMagicCash(*ctx_);
    const auto* table = Table<NM::MagicCashData>(data[0]);
    EXPECT_EQ(table->TotalAmount(), pool);
    EXPECT_EQ(table->Notifs()->size(), static_cast<size_t>(kMagicCashListSize));
    EXPECT_EQ(table->Winners()->size(),
              static_cast<size_t>(std::min(magicCash, kMagicCashListSize)));
    EXPECT_EQ(table->Winners()->Get(0)->Username()->str(), "tukangpalu");
}

TEST_F(MagicCashTest, HadiahkuShowsTheSealedCodeAndItsStatusOverTime) {
    Open(true);
    const int64_t id = AddPlayer("pemenang", 1);
    const int64_t other = AddPlayer("tetangga", 0);
    auto frames = OpenMagicPot(*ctx_, id);
    const auto* result = Table<NM::OpenMagicPotResult>(frames[0]);
    ASSERT_EQ(result->ItemName()->str(), "MagicCash");
    const std::string code = result->Code()->str();
    EXPECT_EQ(result->Detail()->str(),
              "Selamat! Kamu mendapatkan Magic Cash Rp " + GroupedNumber(result->Amount()));
    EXPECT_EQ(result->Detail()->str().find(code), std::string::npos);

    auto statusNow = [&](int64_t playerId) {
        auto list = FetchHadiahku(*ctx_, playerId, "pemenang");
        const auto* table = Table<NM::HadiahkuData>(list[0]);
        return table->Hadiahs() ? table->Hadiahs()->size() : 0u;
    };
    EXPECT_EQ(statusNow(other), 0u);
    auto list = FetchHadiahku(*ctx_, id, "pemenang");
    const auto* entry = Table<NM::HadiahkuData>(list[0])->Hadiahs()->Get(0);
    EXPECT_EQ(entry->Code()->str(), code);
    EXPECT_EQ(entry->Date()->str(), "3 Januari 2027");
    EXPECT_EQ(entry->Status()->str(), "baru");
    EXPECT_EQ(entry->Detail()->str(), "Magic Cash Rp " + GroupedNumber(result->Amount()));
    list = FetchHadiahku(*ctx_, id, "pemenang");
    EXPECT_EQ(Table<NM::HadiahkuData>(list[0])->Hadiahs()->Get(0)->Status()->str(), "diproses");
    now_ += kMagicCashPaidAfterDays * 86400;
    list = FetchHadiahku(*ctx_, id, "pemenang");
    EXPECT_EQ(Table<NM::HadiahkuData>(list[0])->Hadiahs()->Get(0)->Status()->str(), "selesai");

    // On disk only sealed: neither the database nor its journal holds the code.
    ctx_.reset();
    for (const auto& file : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(FileBytes(file.path()).find(code), std::string::npos) << file.path();
    EXPECT_EQ(std::filesystem::status(dir_ / "claim-code.key").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The key file keeps the codes readable after a restart.
    Open(false);
    list = FetchHadiahku(*ctx_, id, "pemenang");
    EXPECT_EQ(Table<NM::HadiahkuData>(list[0])->Hadiahs()->Get(0)->Code()->str(), code);
}

TEST(MagicCashText, IndonesianNumbersAndDates) {
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(15000), "15.000");
    EXPECT_EQ(GroupedNumber(1234567), "1.234.567");
    EXPECT_EQ(GroupedNumber(-5000), "-5.000");
    EXPECT_EQ(IndonesianDate(0), "1 Januari 1970");
    EXPECT_EQ(IndonesianDate(1'709'164'800), "29 Februari 2024");
    EXPECT_EQ(IndonesianDate(1'798'761'599), "31 Desember 2026");
}

TEST_F(MagicCashTest, MissionsCountTheDayAndPayOnce) {
    ConfigureMissions(MissionRules{.videoMax = 3, .bajakMax = 1, .spinMax = 2});
    const int64_t id = AddPlayer("misi", 0);
    struct Missions {
        int32_t SpinCount, SpinMax, BajakCount, BajakMax, VideoCount, VideoMax;
        bool Claimed;
    };
    auto mission = [&] {
        auto frames = FetchMission(*ctx_, id);
        const auto* t = Table<NM::PlayerMissionData>(frames[0]);
        return Missions{t->SpinCount(),  t->SpinMax(),  t->BajakCount(), t->BajakMax(),
                        t->VideoCount(), t->VideoMax(), t->Claimed()};
    };
    auto claim = [&] { return ClaimMission(*ctx_, id); };
    auto notice = [](const std::vector<Frame>& frames) {
        return frames.size() == 1 &&
                       TagOf(frames[0]) == static_cast<int32_t>(NM::MessageTag::GlobalSimpleNotif)
                   ? Table<NM::GlobalSimpleNotif>(frames[0])->Message()->str()
                   : std::string();
    };
    EXPECT_EQ(mission().SpinMax, 2);
    EXPECT_EQ(mission().BajakMax, 1);
    EXPECT_EQ(mission().VideoMax, 3);
    EXPECT_EQ(notice(claim()), kMissionIncomplete);

    CountMissionSpin(*ctx_, id, false);
    CountMissionSpin(*ctx_, id, false);
    CountMissionSpin(*ctx_, id, false);
    EXPECT_EQ(mission().SpinCount, 3);
    EXPECT_EQ(notice(claim()), kMissionIncomplete);  // no raid yet
    CountMissionSpin(*ctx_, id, true);
    EXPECT_EQ(mission().BajakCount, 1);

    const Counters before = CountersOf(id);
    auto paid = claim();
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(TagOf(paid[0]), static_cast<int32_t>(NM::MessageTag::GlobalReward));
    EXPECT_TRUE(Table<NM::PlayerMissionData>(paid[2])->Claimed());
    const Counters after = CountersOf(id);
    EXPECT_EQ(after.coin - before.coin, MissionRules{}.prizeCoins);
    EXPECT_EQ(after.hammer - before.hammer, MissionRules{}.prizeHammers);
    EXPECT_EQ(notice(claim()), kMissionAlreadyClaimed);
    EXPECT_EQ(CountersOf(id).coin, after.coin);
    EXPECT_TRUE(mission().Claimed);

    // The next day is a new set.
    now_ += 86400;
    EXPECT_FALSE(mission().Claimed);
    EXPECT_EQ(mission().SpinCount, 0);
    EXPECT_EQ(mission().BajakCount, 0);
    // Its first spin counts from one, and the day's prize is there to claim again.
    CountMissionSpin(*ctx_, id, true);
    CountMissionSpin(*ctx_, id, false);
    EXPECT_EQ(mission().SpinCount, 2);
    EXPECT_EQ(mission().BajakCount, 1);
    EXPECT_FALSE(mission().Claimed);
    EXPECT_EQ(TagOf(claim()[0]), static_cast<int32_t>(NM::MessageTag::GlobalReward));
}

}  // namespace
}  // namespace narvo::server
