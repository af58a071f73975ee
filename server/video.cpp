/*
 * Pays coins for watched videos up to a daily limit. The count lives in the player's counters,
 * while video_days holds the day of the last paid video, and the two together tell whether the
 * count is still current. ClaimVideo therefore clears an outdated count before it compares the
 * count with the limit.
 */
#include "server/video.h"

#include "server/feature.h"
#include "server/game_rules.h"
#include "server/schema.h"

namespace narvo::server {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t Today(StorageContext& ctx) { return ctx.GameRules().Now() / kSecondsPerDay; }

// The day of the player's last counted video, or -1.
int64_t LastVideoDay(StorageContext& ctx, int64_t playerId) {
    auto q = ctx.Db().Prepare("SELECT day FROM video_days WHERE player_id = ?1");
    q->Bind(1, playerId);
    return q->Step() ? q->Int(0) : -1;
}

}  // namespace

// Leaves the stored day alone, so until the next paid video further calls see the old day again
// and find the count already 0.
void ResetVideosOfPastDays(StorageContext& ctx, int64_t playerId) {
    int64_t last = LastVideoDay(ctx, playerId);
    // -1 means no video was ever counted, so there is nothing to clear.
    if (last < 0 || last >= Today(ctx)) return;
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    if (player->counters.videoCount != 0) {
        player->counters.videoCount = 0;
        ctx.Store().SaveCounters(*player);
    }
}

std::vector<Frame> ClaimVideo(StorageContext& ctx, int64_t playerId) {
    ResetVideosOfPastDays(ctx, playerId);
    // Through the game first, so the energy refill due by now is applied as on every other read.
    ctx.GameRules().GameData(playerId);
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    // With a limit of 20, a count of 19 still pays and becomes 20; the next claim that day gets
    // the counters alone.
    if (player->counters.videoCount < kDailyVideoLimit) {
        player->counters.videoCount += 1;
        AddCoins(player->counters, kVideoRewardCoins);
        ctx.Store().SaveCounters(*player);
        // The day is written along with the count; if it stayed behind, the next claim would clear
        // the count and the limit would not hold.
        auto q = ctx.Db().Prepare(
            "INSERT INTO video_days (player_id, day) VALUES (?1, ?2) "
            "ON CONFLICT(player_id) DO UPDATE SET day = excluded.day");
        q->Bind(1, playerId).Bind(2, Today(ctx));
        q->Run();
        return {PlayerGameDataFrame(player->counters), GlobalSimpleNotifFrame(kVideoRewarded)};
    }
    return {PlayerGameDataFrame(player->counters)};
}

namespace {
constexpr CommandDecl kCommands[] = {
    {"claim-video", [](StorageContext& ctx, const Connection& c,
                       const nlohmann::json&) { return ClaimVideo(ctx, c.playerId); }},
};
}  // namespace

NARVO_DEFINE_FEATURE(video) = {.name = "video", .commands = kCommands, .schema = VideoSchema};

// player_id is the key, so a player has one row, which the upsert in ClaimVideo relies on.
SchemaSteps VideoSchema() {
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS video_days (
  player_id {key} REFERENCES players(id) ON DELETE CASCADE,
  day       BIGINT NOT NULL
);
)sql";
    return {{1, [](Database& db) { db.ExecSchema(kTables); }}};
}

}  // namespace narvo::server
