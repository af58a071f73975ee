#pragma once
// The champs tournament: numbered periods of a fixed length in which players bet coins on
// heroes. At the end of a period one hero is drawn as the winner; every player who bet on it is
// owed stars (the hero's reward for each bet), paid once by "/champs/claim-reward". Periods are
// opened and settled lazily, whenever a champs request arrives. Runs on the storage thread
// only, inside the transaction the storage worker opens around each job.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/game_rules.h"

namespace narvo::server {

class StorageContext;

inline constexpr std::string_view kChampsCoinShort = "coin kamu tidak mencukupi";
inline constexpr std::string_view kChampsHeroMissing = "hero tidak ditemukan";
inline constexpr std::string_view kChampsRewardMissing = "hadiah tidak ditemukan";
inline constexpr std::string_view kChampsRewardClaimed = "hadiah sudah diklaim";

struct ChampHeroInfo {
    int32_t id;
    std::string_view name;
    int64_t betPrice;   // coins per bet
    int64_t winReward;  // stars per bet on the winner
};

// The heroes of every period, in display order.
const std::vector<ChampHeroInfo>& ChampHeroes();

struct ChampsSettings {
    int64_t periodSeconds = 900;
};

class Champs {
public:
    Champs(ChampsSettings settings, uint64_t seed);

    // The "/champs" answer for a player: the running period, its heroes with their counters.
    nlohmann::json Current(StorageContext& ctx, int64_t playerId);
    // One bet on `heroId` in the running period: {success, message}.
    nlohmann::json Choose(StorageContext& ctx, int64_t playerId, int64_t heroId);
    // The newest settled period newer than `prevCheckedId` in which the player bet.
    nlohmann::json CheckHistory(StorageContext& ctx, int64_t playerId, int64_t prevCheckedId);
    // Pays the reward once: {success, message}.
    nlohmann::json ClaimReward(StorageContext& ctx, int64_t playerId, int64_t rewardId);

    // Opens the running period and settles every ended one. Returns the running period's id.
    int64_t Advance(StorageContext& ctx);

    int64_t PeriodSeconds() const { return settings_.periodSeconds; }

private:
    void Settle(StorageContext& ctx, int64_t periodId);

    ChampsSettings settings_;
    std::mutex rngMutex_;
    Rng rng_;
};

// "2027-01-03T09:30:00Z" for a unix time.
std::string IsoUtc(int64_t unixSeconds);

// The tournament this server runs (made at start from --champs-seconds and the seed). Storage
// thread only, inside jobs.
Champs& ServerChamps();

}  // namespace narvo::server
