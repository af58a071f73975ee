#pragma once
// One-time rewards: rewards each player can claim once, by name. "fetch-onetime-reward" answers
// the names the player has claimed; "claim-onetime-reward" with a known name pays it the first
// time (and announces it with a reward frame), and answers the claimed names either way.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

struct OnetimeReward {
    std::string_view name;
    std::string_view itemName;
    int64_t amount;
    std::string_view detail;
};

// Following the game's official account.
inline constexpr OnetimeReward kFollowIGReward{"FollowIG", "coin", 2000,
                                               "Terima kasih sudah mengikuti akun resmi kami!"};

std::optional<OnetimeReward> FindOnetimeReward(std::string_view name);

std::vector<Frame> FetchOnetimeRewards(StorageContext& ctx, int64_t playerId);
std::vector<Frame> ClaimOnetimeReward(StorageContext& ctx, int64_t playerId,
                                      const nlohmann::json& data);

}  // namespace narvo::server
