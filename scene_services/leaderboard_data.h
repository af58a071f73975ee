#pragma once
// The public event record and its ranking rows ("/public/leaderboard" and
// "/public/leaderboards"): the champs panel's short list and the event leaderboard read the same
// answer.
#include <string>
#include <vector>

#include "http/json_record.h"

namespace Trelvani {

struct LeaderboardItem {
    std::string username;
    std::string score;
};
NARVO_JSON_RECORD(LeaderboardItem, username, score)

struct LeaderboardData {
    std::string eventName;
    std::string periode;
    std::string detail;
    std::string imageUrl;
    std::vector<LeaderboardItem> leaderboards;
};
NARVO_JSON_RECORD(LeaderboardData, eventName, periode, detail, imageUrl, leaderboards)

}  // namespace Trelvani
