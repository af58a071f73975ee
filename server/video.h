#pragma once
// Rewarded videos: "claim-video" grants a small reward and counts the video in the player's
// "video" counter, up to the daily limit. The count starts again on each new day (UTC).
#include <cstdint>
#include <string_view>
#include <vector>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

inline constexpr int64_t kVideoRewardCoins = 500;
inline constexpr int64_t kDailyVideoLimit = 20;
// Told to the player with the counters when a watched video is rewarded.
inline constexpr std::string_view kVideoRewarded = "Terima kasih sudah menonton! +500 koin";
static_assert(kVideoRewardCoins == 500, "the reward's message names the amount");

// Clears the video count of a player whose last counted video was on an earlier day.
void ResetVideosOfPastDays(StorageContext& ctx, int64_t playerId);
// The claim of one watched video: the reward and the count while under the limit; the
// player's counters either way, and the reward's message when one was granted.
std::vector<Frame> ClaimVideo(StorageContext& ctx, int64_t playerId);

}  // namespace narvo::server
