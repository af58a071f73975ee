/*
 * Keeps one row per player with the day's spin and raid counts and a claimed flag, and answers the
 * two mission commands from it. CountMissionSpin raises the counts in a single upsert, while a
 * claim goes through Load, the target checks and Save before it pays into the player's counters.
 * Nothing clears rows at midnight: each row carries its day number, and one from another day is
 * read as zeros and overwritten by the next write. Targets and prizes come from one process-wide
 * rule set, which Configure fills from the parsed options.
 */
#include "server/missions.h"

#include <flatbuffers/flatbuffers.h>

#include <string>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/feature.h"
#include "server/game_rules.h"
#include "server/magic_cash.h"
#include "server/schema.h"
#include "server/video.h"

namespace narvo::server {

namespace NM = NetworkMessage;

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Built on first use and then shared. Access takes no lock, so writes through ConfigureMissions
// must not overlap with commands reading it.
MissionRules& Rules() {
    static MissionRules rules;
    return rules;
}

// The defaults describe a day without any spin, which is what Load returns for a player who has no
// row.
struct MissionDay {
    int64_t spin = 0;
    int64_t bajak = 0;
    bool claimed = false;
};

// Integer division gives a day number that changes at midnight UTC: 86399 is still day 0, 86400 is
// day 1.
int64_t Today(StorageContext& ctx) { return ctx.GameRules().Now() / kSecondsPerDay; }

// Today's row; a row of an earlier day counts as a fresh one.
MissionDay Load(StorageContext& ctx, int64_t playerId) {
    auto q =
        ctx.Db().Prepare("SELECT day, spin, bajak, claimed FROM mission_days WHERE player_id = ?1");
    q->Bind(1, playerId);
    MissionDay d;
    if (q->Step() && q->Int(0) == Today(ctx)) {
        d.spin = q->Int(1);
        d.bajak = q->Int(2);
        d.claimed = q->Int(3) != 0;
    }
    return d;
}

void Save(StorageContext& ctx, int64_t playerId, const MissionDay& d) {
    // Writes absolute totals, not increments, so d has to come from a Load in the same job or
    // spins counted in between would be overwritten.
    auto q = ctx.Db().Prepare(
        "INSERT INTO mission_days (player_id, day, spin, bajak, claimed) "
        "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(player_id) DO UPDATE SET day = excluded.day, "
        "spin = excluded.spin, bajak = excluded.bajak, claimed = excluded.claimed");
    q->Bind(1, playerId)
        .Bind(2, Today(ctx))
        .Bind(3, d.spin)
        .Bind(4, d.bajak)
        .Bind(5, int64_t{d.claimed ? 1 : 0});
    q->Run();
}

int64_t VideosToday(StorageContext& ctx, int64_t playerId) {
    // Must come before Find, so that the count read below no longer holds views from an earlier
    // day.
    ResetVideosOfPastDays(ctx, playerId);
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    return player->counters.videoCount;
}

Frame MissionFrame(const MissionDay& d, int64_t videos) {
    const MissionRules& r = Rules();
    flatbuffers::FlatBufferBuilder fbb(64);
    // Without this, FlatBuffers leaves out fields equal to their default, such as a zero count.
    fbb.ForceDefaults(true);
    fbb.Finish(NM::CreatePlayerMissionData(fbb, WireInt(videos), WireInt(r.videoMax),
                                           WireInt(d.spin), WireInt(r.spinMax), WireInt(d.bajak),
                                           WireInt(r.bajakMax), d.claimed));
    return FinishFrame(fbb, NM::MessageTag::PlayerMissionData);
}

}  // namespace

void ConfigureMissions(const MissionRules& rules) { Rules() = rules; }
const MissionRules& CurrentMissionRules() { return Rules(); }

// The CASE branches see the row as it was before the update, so setting day in the same statement
// does not disturb them. From day 100 with spin 7 and bajak 2, a raiding spin gives 8 and 3 on day
// 100, but 1 and 1 with claimed 0 on day 101.
void CountMissionSpin(StorageContext& ctx, int64_t playerId, bool raided) {
    // One statement on every spin: a row of an earlier day starts again from this spin.
    auto q = ctx.Db().Prepare(
        "INSERT INTO mission_days (player_id, day, spin, bajak, claimed) "
        "VALUES (?1, ?2, 1, ?3, 0) ON CONFLICT(player_id) DO UPDATE SET "
        "spin = CASE WHEN mission_days.day = excluded.day THEN mission_days.spin + 1 ELSE 1 END, "
        "bajak = CASE WHEN mission_days.day = excluded.day "
        "THEN mission_days.bajak + excluded.bajak ELSE excluded.bajak END, "
        "claimed = CASE WHEN mission_days.day = excluded.day THEN mission_days.claimed ELSE 0 END, "
        "day = excluded.day");
    q->Bind(1, playerId).Bind(2, Today(ctx)).Bind(3, int64_t{raided ? 1 : 0});
    q->Run();
}

std::vector<Frame> FetchMission(StorageContext& ctx, int64_t playerId) {
    const int64_t videos = VideosToday(ctx, playerId);
    return {MissionFrame(Load(ctx, playerId), videos)};
}

std::vector<Frame> ClaimMission(StorageContext& ctx, int64_t playerId) {
    const MissionRules& r = Rules();
    const int64_t videos = VideosToday(ctx, playerId);
    MissionDay d = Load(ctx, playerId);
    if (d.claimed) return {GlobalSimpleNotifFrame(kMissionAlreadyClaimed)};
    // Both targets must be reached, and going past them is fine: with the defaults, 5 raids and 19
    // spins are still refused.
    if (d.bajak < r.bajakMax || d.spin < r.spinMax)
        return {GlobalSimpleNotifFrame(kMissionIncomplete)};
    // Set on the local copy too, because the mission frame returned at the end is built from d.
    d.claimed = true;
    Save(ctx, playerId, d);
    ctx.GameRules().GameData(playerId);  // the refill due by now, as on every read
    // Fetched only after the refill, since SaveCounters writes back the counters held by this
    // object.
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    AddCoins(player->counters, r.prizeCoins);
    player->counters.hammer += r.prizeHammers;
    ctx.Store().SaveCounters(*player);
    const std::string detail = "Hadiah misi harian: " + GroupedNumber(r.prizeCoins) + " Koin dan " +
                               GroupedNumber(r.prizeHammers) + " Palu";
    return {GlobalRewardFrame("hammer", r.prizeHammers, detail),
            PlayerGameDataFrame(player->counters), MissionFrame(d, videos)};
}

namespace {
// The player id comes from the connection and the JSON argument is ignored, so a client cannot
// name another player.
constexpr CommandDecl kCommands[] = {
    {"fetch-mission", [](StorageContext& ctx, const Connection& c,
                         const nlohmann::json&) { return FetchMission(ctx, c.playerId); }},
    {"claim-mission", [](StorageContext& ctx, const Connection& c,
                         const nlohmann::json&) { return ClaimMission(ctx, c.playerId); }},
};

// A returned string is the error message and nullopt means the value was accepted. The lower bound
// of 1 keeps a target from being met with no play. Prizes have no option here.
constexpr OptionDecl kOptions[] = {
    {"mission-video-max", "N", "target of the daily video mission (default 3)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (!ParseNumber<int64_t>(v, o.features.Get<MissionRules>().videoMax, 1, 1'000'000))
             return "--mission-video-max needs 1 to 1000000";
         return std::nullopt;
     }},
    {"mission-raid-max", "N", "target of the daily raid mission (default 5)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (!ParseNumber<int64_t>(v, o.features.Get<MissionRules>().bajakMax, 1, 1'000'000))
             return "--mission-raid-max needs 1 to 1000000";
         return std::nullopt;
     }},
    {"mission-spin-max", "N", "target of the daily spin mission (default 20)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (!ParseNumber<int64_t>(v, o.features.Get<MissionRules>().spinMax, 1, 1'000'000))
             return "--mission-spin-max needs 1 to 1000000";
         return std::nullopt;
     }},
};

// Until this runs, the defaults of MissionRules apply.
void Configure(const FeatureStart& start) {
    ConfigureMissions(start.options.features.Read<MissionRules>());
}
}  // namespace

NARVO_DEFINE_FEATURE(missions) = {.name = "missions",
                                  .commands = kCommands,
                                  .options = kOptions,
                                  .configure = Configure,
                                  .schema = MissionsSchema};

// The upserts above name player_id as their conflict target, so that column must stay unique.
// Deleting a player removes the row through the cascade.
SchemaSteps MissionsSchema() {
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS mission_days (
  player_id {key} REFERENCES players(id) ON DELETE CASCADE,
  day       BIGINT NOT NULL,
  spin      BIGINT NOT NULL DEFAULT 0,
  bajak     BIGINT NOT NULL DEFAULT 0,
  claimed   BIGINT NOT NULL DEFAULT 0
);
)sql";
    return {{1, [](Database& db) { db.ExecSchema(kTables); }}};
}

}  // namespace narvo::server
