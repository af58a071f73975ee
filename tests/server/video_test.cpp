// "claim-video" against a real SQLite file: the reward and the count up to the daily limit, and
// the count starting again on the next day.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "server/storage_context.h"
#include "server/video.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

TEST(ClaimVideo, RewardsUpToTheDailyLimitAndCountsAgainTheNextDay) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("narvo-video-test-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    int64_t now = 1'700'000'000;
    {
        StorageContext ctx(TestDatabase(dir), GameSettings{}, 1, [&now] { return now; });
        auto id = ctx.Store().Insert("penonton", "hash", "", ctx.GameRules().StartCounters(), now);
        ASSERT_TRUE(id);
        const int64_t startCoin = ctx.Store().Find(*id)->counters.coin;

        // A rewarded claim answers the counters and the reward's message; past the limit the
        // counters only.
        for (int i = 0; i < kDailyVideoLimit + 3; ++i) {
            const auto frames = ClaimVideo(ctx, *id);
            ASSERT_EQ(frames.size(), i < kDailyVideoLimit ? 2u : 1u) << i;
            if (frames.size() == 2) {
                EXPECT_EQ(frames[1], GlobalSimpleNotifFrame(kVideoRewarded)) << i;
            }
        }
        Counters c = ctx.Store().Find(*id)->counters;
        EXPECT_EQ(c.videoCount, kDailyVideoLimit);
        EXPECT_EQ(c.coin, startCoin + kDailyVideoLimit * kVideoRewardCoins);

        // Later the same day nothing changes; the next day the count starts again.
        now += 3600;
        ResetVideosOfPastDays(ctx, *id);
        EXPECT_EQ(ctx.Store().Find(*id)->counters.videoCount, kDailyVideoLimit);
        now += 86400;
        ResetVideosOfPastDays(ctx, *id);
        EXPECT_EQ(ctx.Store().Find(*id)->counters.videoCount, 0);
        ClaimVideo(ctx, *id);
        c = ctx.Store().Find(*id)->counters;
        EXPECT_EQ(c.videoCount, 1);
        EXPECT_EQ(c.coin, startCoin + (kDailyVideoLimit + 1) * kVideoRewardCoins);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace narvo::server
