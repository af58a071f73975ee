#pragma once
// The records of the champs tournament's REST answers and request bodies; the public event
// record it shares with the event leaderboard is scene_services/leaderboard_data.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http/json_record.h"
#include "scene_services/leaderboard_data.h"

namespace Trelvani {

// Names that can be absent are optional: an absent name finds the gallery's default picture,
// an empty one the first entry (every name contains the empty text).
struct Champ {
    std::int32_t id = 0;
    std::optional<std::string> name;
    std::int32_t totalBetCounter = 0;
    std::int32_t playerBetCounter = 0;
    float winReward = 0;
    float betPrice = 0;
};
NARVO_JSON_RECORD(Champ, id, name, totalBetCounter, playerBetCounter, winReward, betPrice)

struct ChampsResult {
    std::int32_t id = 0;
    std::string endDate;
    std::vector<Champ> champs;
};
NARVO_JSON_RECORD(ChampsResult, id, endDate, champs)

struct ChooseHeroResponse {
    bool success = false;
    std::string message;
};
NARVO_JSON_RECORD(ChooseHeroResponse, success, message)

struct ClaimRewardResponse {
    bool success = false;
    std::string message;
};
NARVO_JSON_RECORD(ClaimRewardResponse, success, message)

struct Bet {
    std::optional<std::string> heroName;
    std::int32_t amount = 0;
};
NARVO_JSON_RECORD(Bet, heroName, amount)

struct Reward {
    std::int32_t rewardId = 0;
    std::string itemName;
    std::int32_t quantity = 0;
    std::string viewItemName;
    std::string detail;
};
NARVO_JSON_RECORD(Reward, rewardId, itemName, quantity, viewItemName, detail)

struct CheckHistoryResponse {
    std::int32_t checkedId = 0;
    std::optional<std::string> heroWinner;
    std::vector<Bet> bets;
    std::optional<Reward> reward;
};
NARVO_JSON_RECORD(CheckHistoryResponse, checkedId, heroWinner, bets, reward)

// Request bodies.
struct FetchChampsBody {
    std::string reason = "no reason";
};
NARVO_JSON_RECORD(FetchChampsBody, reason)

struct ChooseHeroBody {
    std::int32_t heroId = 0;
};
NARVO_JSON_RECORD(ChooseHeroBody, heroId)

struct CheckHistoryBody {
    std::int32_t prevCheckedId = 0;
};
NARVO_JSON_RECORD(CheckHistoryBody, prevCheckedId)

struct ClaimRewardBody {
    std::int32_t rewardId = 0;
};
NARVO_JSON_RECORD(ClaimRewardBody, rewardId)

}  // namespace Trelvani
