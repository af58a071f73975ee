#pragma once
// Pending rewards: goods granted to a player that wait in the player's list until the player
// claims them one at a time. "fetch-rewards" first grants the day's login reward (once per UTC
// day, from the day after the player's first fetch) and answers the list of unclaimed rewards;
// "claim-reward" pays one unclaimed reward of the player once and answers the player's counters. A
// claim of an unknown, foreign or already claimed id pays nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

inline constexpr int64_t kDailyLoginCoins = 1000;
inline constexpr std::string_view kDailyLoginTitle = "Hadiah login harian";
inline constexpr std::string_view kStartRewardTitle = "Hadiah selamat datang";
inline constexpr int64_t kStartRewardCoins = 500;
// Unclaimed rewards listed in one answer, oldest first.
inline constexpr int kPendingRewardListSize = 50;

// The goods a pending reward pays: "coin", "energy", "shield" or "hammer" (counter names as the
// client knows them).
bool IsPayableItem(std::string_view itemName);

// Grants `amount` of `itemName` as a pending reward titled `title` to the player, inside the
// caller's transaction (the storage thread's current job), and returns its id. The player sees
// it on the next "fetch-rewards". Throws std::invalid_argument for goods that cannot be paid, an
// amount outside 1..2147483647 or an empty title.
int64_t GrantPendingReward(StorageContext& ctx, int64_t playerId, std::string_view itemName,
                           int64_t amount, std::string_view title);

// "fetch-rewards": on a player's first fetch the extra welcome rewards of the setting
// startPendingRewards (a test setting; 0 normally), then the day's login reward when not yet
// granted today (the first day included; none when the setting dailyReward is off), then the
// unclaimed list.
std::vector<Frame> FetchUserRewards(StorageContext& ctx, int64_t playerId);

// "claim-reward" with {"rewardId": n}: pays the reward once; always answers the counters.
std::vector<Frame> ClaimUserReward(StorageContext& ctx, int64_t playerId,
                                   const nlohmann::json& data);

}  // namespace narvo::server
