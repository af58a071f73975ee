#pragma once
// Daily missions: watch videos, raid, spin. The raid and spin counts of the day (UTC) are kept
// per player and counted when a spin is answered; the video count is the day's "video" counter.
// Once the raid and spin missions are complete, "claim-mission" pays the day's prize once.
#include <cstdint>
#include <string_view>
#include <vector>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

struct MissionRules {
    int64_t videoMax = 3;
    int64_t bajakMax = 5;
    int64_t spinMax = 20;
    int64_t prizeCoins = 2000;
    int64_t prizeHammers = 1;
};

inline constexpr std::string_view kMissionIncomplete =
    "Selesaikan semua misi diatas terlebih dahulu untuk claim";
inline constexpr std::string_view kMissionAlreadyClaimed =
    "Hadiah misi hari ini sudah diklaim. Kembali lagi besok!";

// Called once before the storage thread starts (tests call it between cases).
void ConfigureMissions(const MissionRules& rules);
const MissionRules& CurrentMissionRules();

// Counts one accepted spin, and a raid when the spin raided another player.
void CountMissionSpin(StorageContext& ctx, int64_t playerId, bool raided);

// "fetch-mission": the day's PlayerMissionData.
std::vector<Frame> FetchMission(StorageContext& ctx, int64_t playerId);
// "claim-mission": the prize (GlobalReward, PlayerGameData) and the claimed missions, or a
// notice when the missions are not complete or were claimed today.
std::vector<Frame> ClaimMission(StorageContext& ctx, int64_t playerId);

}  // namespace narvo::server
