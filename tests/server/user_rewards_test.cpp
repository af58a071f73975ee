// Pending and one-time rewards against a real SQLite file: the daily login reward, claims that
// pay once, refusals that pay nothing, and what a granted reward pays.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/game_rules.h"
#include "server/onetime_reward.h"
#include "server/storage_context.h"
#include "server/user_rewards.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

namespace NM = NetworkMessage;

// Owned copy of one listed reward. FlatBuffers strings point into the frame's payload, so copying
// them lets a test compare lists after the frames are gone.
struct Reward {
    int id;
    std::string item;
    int amount;
    std::string detail;
};

// Each test calls Open before any other helper, because NewPlayer and CountersOf go through ctx_.
// Time stands still unless the test moves now_.
class RewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps runs apart on disk. On PostgreSQL it does the same for schemas,
        // whose names TestDatabase derives from this path.
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-rewards-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The context goes first, so nothing is using the database file when its directory is
        // removed.
        ctx_.reset();
        std::filesystem::remove_all(dir_);
    }
    StorageContext& Open(GameSettings settings = {}) {
        // The clock captures this rather than a copy of the time, so a later change to now_ is
        // seen by the context already open. A further Open would replace the context and end the
        // reference returned before.
        ctx_ = std::make_unique<StorageContext>(TestDatabase(dir_), settings, 1,
                                                [this] { return now_; });
        return *ctx_;
    }
    int64_t NewPlayer(const std::string& name) {
        auto id = ctx_->Store().Insert(name, "hash", "", ctx_->GameRules().StartCounters(), now_);
        // Throws because gtest's ASSERT macros work only in functions returning void. The test
        // then stops here instead of going on with an unusable id.
        if (!id) throw std::runtime_error("no player");
        return *id;
    }
    // Looks the player up afresh on each call, so values taken before and after a claim are
    // independent. The id has to be one that NewPlayer returned.
    Counters CountersOf(int64_t id) { return ctx_->Store().Find(id)->counters; }

    static std::optional<NM::Frame> Split(const Frame& f) { return NM::SplitFrame(f); }

    // Decodes a fetch's answer, which has to be a single UserRewardsData frame, and keeps the
    // order of its entries; tests rely on that order when they index the result.
    static std::vector<Reward> Listed(const std::vector<Frame>& frames) {
        EXPECT_EQ(frames.size(), 1u);
        // at() throws on an empty answer, so a missing frame fails the test rather than reading
        // past the vector's end.
        auto f = Split(frames.at(0));
        EXPECT_TRUE(f && f->tag == int32_t(NM::MessageTag::UserRewardsData));
        // Checked before GetRoot, which does no checking of its own and would follow whatever
        // offsets the payload holds.
        EXPECT_TRUE(NM::VerifyPayload(f->tag, f->payload));
        std::vector<Reward> out;
        const auto* data = flatbuffers::GetRoot<NM::UserRewardsData>(f->payload.data());
        // FlatBuffers gives a null pointer for a vector left out of the message; that counts as an
        // empty list here.
        if (data->Rewards())
            for (const auto* r : *data->Rewards())
                out.push_back({r->Id(), r->ItemName()->str(), r->Amount(), r->Detail()->str()});
        return out;
    }

    static nlohmann::json Claim(int64_t id) { return {{"rewardId", id}}; }

    std::filesystem::path dir_;
    // Tests add multiples of 86400 seconds, which keeps the time of day and changes only the day.
    int64_t now_ = 1'700'000'000;
    // Declared after now_ and therefore destroyed before it, since the context's clock reads now_.
    std::unique_ptr<StorageContext> ctx_;
};

TEST_F(RewardsTest, TheDailyRewardIsGrantedOncePerDayAndPaidOnce) {
    auto& ctx = Open();
    const int64_t p = NewPlayer("harian");
    // Taken before the first fetch, so the later comparison also shows that listing a reward pays
    // nothing by itself.
    const int64_t coin = CountersOf(p).coin;

    // The player's first day already has its reward.
    auto first = Listed(FetchUserRewards(ctx, p));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].item, "coin");
    EXPECT_EQ(first[0].amount, kDailyLoginCoins);
    EXPECT_EQ(first[0].detail, kDailyLoginTitle);
    // A second fetch the same day lists the same reward, nothing new.
    auto again = Listed(FetchUserRewards(ctx, p));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, first[0].id);

    // All three claims get the same kind of answer, paid or not, so only the balance tells them
    // apart: it must rise by kDailyLoginCoins once, not three times.
    for (int i = 0; i < 3; ++i) {
        auto frames = ClaimUserReward(ctx, p, Claim(first[0].id));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(Split(frames[0])->tag, int32_t(NM::MessageTag::PlayerGameData));
    }
    EXPECT_EQ(CountersOf(p).coin, coin + kDailyLoginCoins);
    // A claimed reward leaves the list, and the day's grant is not made again to replace it.
    EXPECT_TRUE(Listed(FetchUserRewards(ctx, p)).empty());

    // The next day brings the next one.
    now_ += 86400;
    auto next = Listed(FetchUserRewards(ctx, p));
    ASSERT_EQ(next.size(), 1u);
    // This reward is left unclaimed on purpose; the last count of this test includes it.
    EXPECT_NE(next[0].id, first[0].id);
    EXPECT_EQ(next[0].detail, kDailyLoginTitle);
    // A day without a fetch grants nothing for itself: two days later, one more.
    now_ += 2 * 86400;
    // Two are the unclaimed one from the previous fetch and today's. Three would mean the skipped
    // day had been made up for.
    EXPECT_EQ(Listed(FetchUserRewards(ctx, p)).size(), 2u);
}

TEST_F(RewardsTest, WithoutTheDailyRewardSettingNoDayGrantsOne) {
    GameSettings settings;
    settings.dailyReward = false;
    auto& ctx = Open(settings);
    const int64_t p = NewPlayer("tanpaharian");
    // A reward granted by hand gives the list one known entry, so the test cannot pass merely
    // because fetching returns nothing.
    const int64_t granted = GrantPendingReward(ctx, p, "coin", 300, "Hadiah misi");
    for (int day = 0; day < 3; ++day, now_ += 86400) {
        auto listed = Listed(FetchUserRewards(ctx, p));
        // With daily grants on, the sizes would be 2, 3 and 4 over the three days.
        ASSERT_EQ(listed.size(), 1u) << "day " << day;
        EXPECT_EQ(listed[0].id, granted) << "day " << day;
    }
}

TEST_F(RewardsTest, RefusedClaimsPayNothingAndLeaveTheRewardWaiting) {
    auto& ctx = Open();
    const int64_t owner = NewPlayer("pemilik");
    const int64_t other = NewPlayer("tetangga");
    const int64_t id = GrantPendingReward(ctx, owner, "coin", 700, "Hadiah misi");
    const Counters before = CountersOf(other);
    // The first claim is well formed and fails only because of who sends it. The others have an id
    // 1000 higher, an id as text, a fraction and no id at all. The doubled braces make
    // nlohmann::json build an object from a key and value pair; object() is spelled out because an
    // empty json value is null.
    const nlohmann::json refused[] = {
        Claim(id),  // another player's reward, claimed by `other`
        Claim(id + 1000),    {{"rewardId", std::to_string(id)}},
        {{"rewardId", 1.5}}, nlohmann::json::object(),
    };
    for (const auto& data : refused) {
        auto frames = ClaimUserReward(ctx, other, data);
        // A refusal still answers with one frame, so the caller is never left without a reply.
        ASSERT_EQ(frames.size(), 1u) << data.dump();
        EXPECT_EQ(CountersOf(other).coin, before.coin) << data.dump();
    }
    // Still waiting for its owner, and paid to the owner once.
    const int64_t ownerCoin = CountersOf(owner).coin;
    ClaimUserReward(ctx, owner, Claim(id));
    // The repeated claim must add nothing: the gain is 700, not 1400.
    ClaimUserReward(ctx, owner, Claim(id));
    EXPECT_EQ(CountersOf(owner).coin, ownerCoin + 700);
}

TEST_F(RewardsTest, AGrantedRewardPaysItsGoods) {
    auto& ctx = Open();
    // The pointer to member lets one loop body read whichever counter a row is about.
    struct Case {
        const char* item;
        int64_t amount;
        int64_t Counters::*counter;
        int64_t expectedGain;
    };
    // The shield row grants 10 but gains kMaxShield, which holds only for a player who starts with
    // no shield; otherwise the gain would be the room left below the limit.
    const Case cases[] = {
        {"coin", 1234, &Counters::coin, 1234},
        {"energy", 5, &Counters::energy, 5},
        {"hammer", 2, &Counters::hammer, 2},
        {"shield", 10, &Counters::shield, kMaxShield},  // never more than a player may hold
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new player for each row, barang0 to barang3, so no row starts from counters that an
        // earlier one changed.
        const int64_t p = NewPlayer("barang" + std::to_string(n++));
        const int64_t before = CountersOf(p).*c.counter;
        const int64_t id = GrantPendingReward(ctx, p, c.item, c.amount, "Hadiah");
        ClaimUserReward(ctx, p, Claim(id));
        EXPECT_EQ(CountersOf(p).*c.counter, before + c.expectedGain) << c.item;
    }
    const int64_t p = NewPlayer("salah");
    // Each call is wrong in one way: an item that cannot be granted, a zero amount, an amount too
    // large, an empty detail.
    EXPECT_THROW(GrantPendingReward(ctx, p, "activityPoin", 1, "x"), std::invalid_argument);
    EXPECT_THROW(GrantPendingReward(ctx, p, "coin", 0, "x"), std::invalid_argument);
    // 2147483648, one more than a signed 32-bit amount can hold. The 1 is widened to 64 bits
    // before the shift so that the value itself is exact.
    EXPECT_THROW(GrantPendingReward(ctx, p, "coin", int64_t{1} << 31, "x"), std::invalid_argument);
    EXPECT_THROW(GrantPendingReward(ctx, p, "coin", 1, ""), std::invalid_argument);
}

TEST_F(RewardsTest, WelcomeRewardsOfTheTestSettingComeWithTheFirstFetchOnly) {
    GameSettings settings;
    settings.startPendingRewards = 3;
    auto& ctx = Open(settings);
    const int64_t p = NewPlayer("tamu");
    // The welcome rewards, then the first day's login reward.
    auto listed = Listed(FetchUserRewards(ctx, p));
    ASSERT_EQ(listed.size(), 4u);
    // Rising ids mean the list runs in the order of granting, which the fixed indices below depend
    // on.
    for (size_t i = 1; i < listed.size(); ++i) EXPECT_LT(listed[i - 1].id, listed[i].id);
    EXPECT_EQ(listed[2].detail, std::string(kStartRewardTitle) + " 3");
    // Index 2 is the third welcome reward: its title ends in 3 and it pays three times
    // kStartRewardCoins, so a flat amount would fail.
    EXPECT_EQ(listed[2].amount, 3 * kStartRewardCoins);
    EXPECT_EQ(listed[3].detail, kDailyLoginTitle);
    ClaimUserReward(ctx, p, Claim(listed[0].id));
    // Four less the claimed one. Granting the welcome rewards again would show up as a longer
    // list.
    EXPECT_EQ(Listed(FetchUserRewards(ctx, p)).size(), 3u);
    // The next day adds the login reward only.
    now_ += 86400;
    auto next = Listed(FetchUserRewards(ctx, p));
    // Three left over plus the new login reward; a second welcome set would make seven.
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[3].detail, kDailyLoginTitle);
}

TEST_F(RewardsTest, TheFollowRewardPaysOncePerPlayer) {
    auto& ctx = Open();
    const int64_t p = NewPlayer("pengikut");
    const int64_t coin = CountersOf(p).coin;
    // Reads the claimed names from the last frame, so it serves both the one-frame answers and the
    // paid answer, where the list follows two other frames.
    auto names = [&](const std::vector<Frame>& frames) {
        auto f = Split(frames.back());
        EXPECT_EQ(f->tag, int32_t(NM::MessageTag::UserOnetimeRewardData));
        std::vector<std::string> out;
        const auto* data = flatbuffers::GetRoot<NM::UserOnetimeRewardData>(f->payload.data());
        if (data->ClaimedRewardsName())
            for (const auto* s : *data->ClaimedRewardsName()) out.push_back(s->str());
        return out;
    };
    EXPECT_TRUE(names(FetchOnetimeRewards(ctx, p)).empty());
    // Names are matched by exact case, and a name that is not a string is refused like an unknown
    // one; both still answer with the list.
    EXPECT_TRUE(names(ClaimOnetimeReward(ctx, p, {{"rewardName", "followig"}})).empty());
    EXPECT_TRUE(names(ClaimOnetimeReward(ctx, p, {{"rewardName", 5}})).empty());
    EXPECT_EQ(CountersOf(p).coin, coin);

    auto paid = ClaimOnetimeReward(ctx, p, {{"rewardName", "FollowIG"}});
    // A paid claim answers with the new counters, the reward message and the claimed names, in
    // that order.
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(Split(paid[0])->tag, int32_t(NM::MessageTag::PlayerGameData));
    EXPECT_EQ(Split(paid[1])->tag, int32_t(NM::MessageTag::GlobalReward));
    EXPECT_EQ(names(paid), (std::vector<std::string>{"FollowIG"}));
    auto again = ClaimOnetimeReward(ctx, p, {{"rewardName", "FollowIG"}});
    // A repeated claim answers with the list alone, so neither the counters nor the reward message
    // is sent twice.
    EXPECT_EQ(again.size(), 1u);
    EXPECT_EQ(CountersOf(p).coin, coin + kFollowIGReward.amount);
    EXPECT_EQ(names(FetchOnetimeRewards(ctx, p)), (std::vector<std::string>{"FollowIG"}));
}

}  // namespace
}  // namespace narvo::server
