/*
 * Runs prize events over the stars won in champs periods. Time is cut into events of equal length
 * counted from an anchor, and a period belongs to the event in which it ends. Board lists the
 * running event, while Winner looks at the newest ended event in which the player won stars and
 * draws a claim code the first time a prize winner asks. Both call champs.Advance before reading
 * rewards. Codes are stored sealed in event_awards, and later requests are answered from there.
 * The handlers share one EventLeaderboard, used inside storage jobs.
 */
#include "server/leaderboard.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <ctime>
#include <memory>
#include <tuple>
#include <vector>

#include "server/champs.h"
#include "server/claim_codes.h"
#include "server/database.h"
#include "server/feature.h"
#include "server/schema.h"
#include "server/storage_context.h"
#include "server/tips.h"

namespace narvo::server {

using nlohmann::json;

namespace {
constexpr std::string_view kEventName = "Pirate King Mingguan";
// The rank limits and amounts are written again in EventPrize, so the two have to change together.
constexpr std::string_view kEventDetail =
    "Juara 1-5: pulsa Rp100.000\nJuara 6-20: pulsa Rp50.000\nJuara 21-70: pulsa Rp10.000";
// Letters and digits that cannot be mistaken for each other on a screenshot.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Board and Rank share this query, so a shown position and a prize rank follow the same order. The
// range includes its start and excludes its end: a period ending exactly on a boundary counts for
// the later event. Equal stars are ordered by username, so players do not share a rank.
constexpr const char* kRankingSql =
    "SELECT pl.id, pl.username, SUM(r.quantity) AS stars FROM champ_rewards r "
    "JOIN champ_periods p ON p.id = r.period_id JOIN players pl ON pl.id = r.player_id "
    "WHERE p.end_at >= ?1 AND p.end_at < ?2 GROUP BY pl.id, pl.username "
    "ORDER BY stars DESC, pl.username ASC";

// Formats in UTC whatever the host's time zone: 0 gives "1 Januari 1970", and with the time "1
// Januari 1970 00:00:00". tm_mon runs from 0 to 11 and indexes the month names directly.
std::string DayText(int64_t unixSeconds, bool withTime) {
    static const char* const months[] = {"Januari",   "Februari", "Maret",    "April",
                                         "Mei",       "Juni",     "Juli",     "Agustus",
                                         "September", "Oktober",  "November", "Desember"};
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::string text = std::to_string(tm.tm_mday) + " " + months[tm.tm_mon] + " " +
                       std::to_string(tm.tm_year + 1900);
    if (withTime) {
        char hm[16];
        std::snprintf(hm, sizeof hm, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        text += std::string(" ") + hm;
    }
    return text;
}

// The characters come from libsodium's random source, so codes cannot be predicted, and
// randombytes_uniform picks each of the 32 characters with equal chance.
std::string NewCode() {
    std::string code;
    for (size_t i = 0; i < kEventCodeLength; ++i)
        code += kCodeAlphabet[randombytes_uniform(static_cast<uint32_t>(kCodeAlphabet.size()))];
    return code;
}
}  // namespace

// An empty result means no prize, which Winner relies on. Rank 5 still gets the main prize, 6 the
// runner-up prize and 21 the consolation prize.
std::string_view EventPrize(int64_t rank) {
    if (rank < 1) return {};
    if (rank <= 5) return "Hadiah utama: pulsa Rp100.000";
    if (rank <= 20) return "Hadiah runner up: pulsa Rp50.000";
    if (rank <= kEventLastPrizeRank) return "Hadiah hiburan: pulsa Rp10.000";
    return {};
}

// The end is exclusive, so an event of whole UTC days names its last day instead: 0 to 604800
// gives "1 Januari 1970 - 7 Januari 1970". Other lengths show both times, as 0 to 3600 does with
// 00:00:00 and 01:00:00.
std::string EventPeriodText(int64_t startUnix, int64_t endUnix) {
    const int64_t length = endUnix - startUnix;
    const bool wholeDays = length > 0 && length % 86400 == 0 && startUnix % 86400 == 0;
    if (wholeDays) return DayText(startUnix, false) + " - " + DayText(endUnix - 86400, false);
    return DayText(startUnix, true) + " - " + DayText(endUnix, true) + " UTC";
}

// Rounds down on both sides of the anchor, where plain division would round towards zero and put
// the moments just before the anchor into event 0. With a length of 100, offsets -1 and -100 give
// -1, and -101 gives -2. The length must be above zero.
int64_t EventLeaderboard::EventIndex(int64_t unixSeconds) const {
    const int64_t offset = unixSeconds - kEventAnchor;
    const int64_t length = settings_.eventSeconds;
    return offset >= 0 ? offset / length : -((-offset + length - 1) / length);
}

json EventLeaderboard::Board(StorageContext& ctx, Champs& champs, size_t limit,
                             const std::string& imageUrl) {
    champs.Advance(ctx);
    const int64_t index = EventIndex(ctx.GameRules().Now());
    const int64_t start = EventStart(index);
    const int64_t end = EventStart(index + 1);
    json rows = json::array();
    auto q = ctx.Db().Prepare(kRankingSql);
    q->Bind(1, start).Bind(2, end);
    // A limit of 0 lists the whole ranking. The limit is tested before Step, so no row is fetched
    // beyond the last one shown.
    while ((limit == 0 || rows.size() < limit) && q->Step())
        rows.push_back({{"username", q->Text(1)}, {"score", std::to_string(q->Int(2))}});
    return json{{"eventName", kEventName},
                {"periode", EventPeriodText(start, end)},
                {"detail", kEventDetail},
                {"imageUrl", imageUrl},
                {"leaderboards", std::move(rows)}};
}

// Walks the ranking from the top until the player appears, so the cost grows with the rank. A
// player without stars in that event gets nullopt.
std::optional<int64_t> EventLeaderboard::Rank(StorageContext& ctx, int64_t index,
                                              int64_t playerId) {
    auto q = ctx.Db().Prepare(kRankingSql);
    q->Bind(1, EventStart(index)).Bind(2, EventStart(index + 1));
    for (int64_t rank = 1; q->Step(); ++rank)
        if (q->Int(0) == playerId) return rank;
    return std::nullopt;
}

// Only that one newest event is considered. If the player's rank there earns no prize, the answer
// has an empty code, even if an older event was won.
json EventLeaderboard::Winner(StorageContext& ctx, Champs& champs, int64_t playerId,
                              const std::string& username) {
    champs.Advance(ctx);
    json none{{"username", username}, {"code", ""}, {"detail", ""}};
    // The newest ended event in which the player won stars.
    int64_t lastEnd = -1;
    {
        auto q = ctx.Db().Prepare(
            "SELECT MAX(p.end_at) FROM champ_rewards r JOIN champ_periods p ON p.id = "
            "r.period_id WHERE r.player_id = ?1 AND p.end_at < ?2");
        q->Bind(1, playerId).Bind(2, EventStart(EventIndex(ctx.GameRules().Now())));
        // MAX over no rows still returns one row, holding NULL, so a successful Step alone does
        // not prove that the player has won stars.
        if (q->Step() && !q->IsNull(0)) lastEnd = q->Int(0);
    }
    if (lastEnd < 0) return none;
    const int64_t index = EventIndex(lastEnd);
    auto stored = [&]() -> std::optional<json> {
        auto q = ctx.Db().Prepare(
            "SELECT sealed_code, detail FROM event_awards WHERE event_index = ?1 AND "
            "player_id = ?2");
        q->Bind(1, index).Bind(2, playerId);
        if (!q->Step()) return std::nullopt;
        std::string code = UnsealClaimCode(q->Blob(0));
        // A code sealed under another key (the key file was replaced) cannot be shown.
        if (code.empty()) spdlog::warn("an event claim code of {} does not open", username);
        return json{{"username", username}, {"code", std::move(code)}, {"detail", q->Text(1)}};
    };
    // A stored award is returned as written, without ranking again, so the code and the rank in
    // its detail stay the same on later requests.
    if (auto known = stored()) return *known;
    auto rank = Rank(ctx, index, playerId);
    if (!rank || EventPrize(*rank).empty()) return none;
    const std::string code = NewCode();
    const std::string detail = std::string(EventPrize(*rank)) + " (peringkat " +
                               std::to_string(*rank) + ", " +
                               EventPeriodText(EventStart(index), EventStart(index + 1)) + ")";
    auto q = ctx.Db().Prepare(
        "INSERT INTO event_awards (event_index, player_id, rank, sealed_code, detail) VALUES "
        "(?1, ?2, ?3, ?4, ?5) ON CONFLICT (event_index, player_id) DO NOTHING");
    // The database receives the sealed code; the clear one leaves only in the answer below.
    q->Bind(1, index).Bind(2, playerId).Bind(3, *rank).BindBlob(4, SealClaimCode(code));
    q->Bind(5, detail);
    q->Run();
    // Another back end drew the player's code at the same moment: that one is the code.
    if (ctx.Db().Changes() != 1) {
        if (auto known = stored()) return *known;
    }
    return json{{"username", username}, {"code", code}, {"detail", detail}};
}

namespace {
// Rows of the champs panel's short top list.
constexpr size_t kChampsBoardRows = 5;

std::unique_ptr<EventLeaderboard> serverEvents;

// Storage thread only, inside jobs.
EventLeaderboard& ServerEvents() {
    // Falls back to default settings when Configure has not created the instance.
    if (!serverEvents) serverEvents = std::make_unique<EventLeaderboard>(EventSettings{});
    return *serverEvents;
}

// No credentials: the event and its ranking are public. The event's picture is the star tip
// picture when tips are served.
RestResponse EventBoard(const RestCall& call, size_t limit) {
    // The picture's address is built from the request's host before the storage job starts.
    const std::string imageUrl = StarTipUrl(call.request.host);
    return JsonResponse(200, call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return ServerEvents().Board(ctx, ServerChamps(), limit, imageUrl);
    }));
}

RestResponse Board(const RestCall& call) { return EventBoard(call, kChampsBoardRows); }
RestResponse WholeBoard(const RestCall& call) { return EventBoard(call, 0); }

RestResponse Winner(const RestCall& call) {
    nlohmann::json answer = call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return ServerEvents().Winner(ctx, ServerChamps(), call.playerId, call.username);
    });
    return JsonResponse(200, answer);
}

// event_index is counted in units of the configured length, so changing that length makes the
// indices already in event_awards stand for other time spans.
void Configure(const FeatureStart& start) {
    serverEvents = std::make_unique<EventLeaderboard>(start.options.features.Read<EventSettings>());
}

constexpr EndpointDecl kEndpoints[] = {
    {"/public/leaderboard", Access::Public, Board},
    {"/public/leaderboards", Access::Public, WholeBoard},
    {"/winner", Access::Credentials, Winner},
};

constexpr OptionDecl kOptions[] = {
    {"event-seconds", "N", "length of a prize event (default 604800, a week from Monday)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // The upper limit of 2419200 seconds is 28 days.
         if (!ParseNumber<int64_t>(v, o.features.Get<EventSettings>().eventSeconds, 1, 28 * 86400))
             return "--event-seconds needs 1 to 2419200";
         return std::nullopt;
     }},
};
}  // namespace

NARVO_DEFINE_FEATURE(leaderboard) = {.name = "leaderboard",
                                     .endpoints = kEndpoints,
                                     .options = kOptions,
                                     .configure = Configure,
                                     .schema = LeaderboardSchema};

SchemaSteps LeaderboardSchema() {
    // The primary key allows one award for a player in an event. The ON CONFLICT clauses depend on
    // it when two back ends draw a code at the same moment.
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS event_awards (
  event_index BIGINT NOT NULL,
  player_id   BIGINT NOT NULL REFERENCES players(id),
  rank        BIGINT NOT NULL,
  sealed_code {blob} NOT NULL,
  detail      TEXT NOT NULL,
  PRIMARY KEY (event_index, player_id)
);
)sql";
    return {
        {1, [](Database& db) { db.ExecSchema(kTables); }},
        // Step 2: prize event codes of databases from before they were sealed, kept in the
        // clear in event_prizes: each one sealed into event_awards (players keep the code they
        // were given), then the old table dropped (its pages overwritten).
        {2,
         [](Database& db) {
             // Without the old table there is nothing to move, so the step ends here.
             if (!db.HasTable("event_prizes")) return;
             std::vector<std::tuple<int64_t, int64_t, int64_t, std::string, std::string>> rows;
             {
                 auto q = db.Prepare(
                     "SELECT event_index, player_id, rank, code, detail FROM event_prizes");
                 while (q->Step())
                     rows.emplace_back(q->Int(0), q->Int(1), q->Int(2), q->Text(3), q->Text(4));
             }
             for (auto& [index, playerId, rank, code, detail] : rows) {
                 // An award already in event_awards is kept, and the old row for the same event
                 // and player is skipped.
                 auto q = db.Prepare(
                     "INSERT INTO event_awards (event_index, player_id, rank, sealed_code, "
                     "detail) VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT (event_index, player_id) DO NOTHING");
                 q->Bind(1, index).Bind(2, playerId).Bind(3, rank).BindBlob(4, SealClaimCode(code));
                 q->Bind(5, detail);
                 q->Run();
                 // Wipes the clear code from memory once its sealed form is stored.
                 sodium_memzero(code.data(), code.size());
             }
             // Dropped only after the loop has gone through the old rows, since the table held the
             // codes players were given.
             db.Exec("DROP TABLE event_prizes");
             spdlog::info("event prize codes moved to sealed storage");
         }},
    };
}

}  // namespace narvo::server
