/*
 * Runs a betting game in fixed periods: players spend coins on heroes, one hero is drawn when a
 * period ends, and bets on it become rewards that are claimed as activityPoin. No timer drives
 * this; Current, Choose and CheckHistory first call Advance, which settles what has ended and
 * opens a new period when needed. Periods, bets and rewards live in the database, while the object
 * holds just the settings and a random generator behind a mutex. Conditional updates let several
 * back ends share the tables without settling or paying twice.
 */
#include "server/champs.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "server/feature.h"
#include "server/game.h"
#include "server/json_numbers.h"
#include "server/schema.h"
#include "server/storage_context.h"

namespace narvo::server {

using nlohmann::json;

namespace {
// The largest int32. Counters are held to it here, and the SQL below repeats the number as a
// literal, so both must change together.
constexpr int64_t kMaxCounter = 2'147'483'647;

// The pointer refers to the static table and stays valid; null means an unknown id.
const ChampHeroInfo* FindHero(int64_t heroId) {
    for (const auto& hero : ChampHeroes())
        if (hero.id == heroId) return &hero;
    return nullptr;
}

std::string_view HeroName(int64_t heroId) {
    const ChampHeroInfo* hero = FindHero(heroId);
    return hero ? hero->name : std::string_view();
}

// Returns a copy, so a change to its counters counts only after SaveCounters. Throws PlayerMissing
// when there is no such player.
Player LoadPlayer(StorageContext& ctx, int64_t playerId) {
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    return *player;
}

json Answer(bool success, std::string_view message) {
    return json{{"success", success}, {"message", message}};
}
}  // namespace

// The ids are written into bets and period winners, so an id must keep its hero once used. The
// order matters only to the draw and to the listing. The table must not be empty, because Settle
// draws an index below its size.
const std::vector<ChampHeroInfo>& ChampHeroes() {
    static const std::vector<ChampHeroInfo> heroes = {
        {1, "Kapten Jangkar", 100, 10}, {2, "Nyai Ombak", 250, 30},
        {3, "Si Parang", 500, 70},      {4, "Bajak Merah", 1000, 150},
        {5, "Raja Gurita", 2500, 400},  {6, "Laksamana Hitam", 10000, 2000},
    };
    return heroes;
}

// gmtime_r fills a local struct, so threads do not share a buffer. 0 gives "1970-01-01T00:00:00Z",
// 20 characters.
std::string IsoUtc(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// The XOR with a fixed constant gives this generator a different start value from the plain seed.
Champs::Champs(ChampsSettings settings, uint64_t seed)
    : settings_(settings), rng_(seed ^ 0x6368616d7073ULL) {}

// Returns the id of the running period. It settles overdue periods first, oldest first, then
// reuses the latest period or inserts a new one.
int64_t Champs::Advance(StorageContext& ctx) {
    const int64_t now = ctx.GameRules().Now();
    Database& db = ctx.Db();
    // The ids are collected before settling, so the query is finished when Settle starts to update
    // the same table.
    std::vector<int64_t> ended;
    {
        auto q = db.Prepare(
            "SELECT id FROM champ_periods WHERE winner_hero IS NULL AND end_at <= ?1 ORDER BY id");
        q->Bind(1, now);
        while (q->Step()) ended.push_back(q->Int(0));
    }
    for (int64_t id : ended) Settle(ctx, id);

    int64_t latestId = 0;
    int64_t latestEnd = 0;
    {
        auto q = db.Prepare("SELECT id, end_at FROM champ_periods ORDER BY id DESC LIMIT 1");
        if (q->Step()) {
            latestId = q->Int(0);
            latestEnd = q->Int(1);
        }
    }
    // The end is exclusive: at end_at == now the period is over, which agrees with the end_at <=
    // now test in the query above.
    if (latestId > 0 && latestEnd > now) return latestId;
    // A new period follows the last one on the same grid of period lengths, skipping the
    // lengths nobody played in.
    const int64_t length = settings_.periodSeconds;
    // Whole elapsed lengths are skipped by integer division. With latestEnd 1800, now 4000 and
    // length 900, two lengths fit into 2200, so the period runs from 3600 to 4500 and contains
    // now. The very first period starts at now. The length must be above zero, which the option's
    // range ensures.
    const int64_t start = latestId > 0 ? latestEnd + ((now - latestEnd) / length) * length : now;
    auto q =
        db.Prepare("INSERT INTO champ_periods (start_at, end_at) VALUES (?1, ?2) RETURNING id");
    q->Bind(1, start).Bind(2, start + length);
    if (!q->Step()) throw std::runtime_error("champs period not numbered");
    return q->Int(0);
}

// Draws the winner, records it, then writes the rewards. A bet on another hero yields no reward
// row.
void Champs::Settle(StorageContext& ctx, int64_t periodId) {
    const auto& heroes = ChampHeroes();
    uint32_t drawn;
    {
        std::lock_guard lock(rngMutex_);  // the storage threads share the draws
        drawn = rng_.Below(static_cast<uint32_t>(heroes.size()));
    }
    const ChampHeroInfo& winner = heroes[drawn];
    Database& db = ctx.Db();
    {
        // Another back end may be settling the same period at this moment: the first to
        // write its winner settles it, the other leaves it be.
        auto q = db.Prepare(
            "UPDATE champ_periods SET winner_hero = ?2 WHERE id = ?1 AND winner_hero IS NULL");
        q->Bind(1, periodId).Bind(2, int64_t(winner.id));
        q->Run();
        // Zero changed rows means the period already had a winner. This call's draw is then
        // dropped, and returning here keeps rewards from being written for the wrong hero.
        if (db.Changes() != 1) return;
    }
    // The reward is the number of bets times the hero's winReward: 3 bets at 10 give 30. The
    // product is formed in 64 bits and capped to int32. A player has one bet row per hero and
    // period, so at most one row here matches; the conflict clause leaves an existing reward
    // untouched.
    auto q = db.Prepare(
        "INSERT INTO champ_rewards (period_id, player_id, quantity) "
        "SELECT period_id, player_id, CASE WHEN amount * ?3 > 2147483647 THEN 2147483647 "
        "ELSE amount * ?3 END FROM champ_bets WHERE period_id = ?1 AND hero_id = ?2 "
        "ON CONFLICT (period_id, player_id) DO NOTHING");
    q->Bind(1, periodId).Bind(2, int64_t(winner.id)).Bind(3, winner.winReward);
    q->Run();
}

// Lists each hero with the bets of all players and of this one. Advancing first makes the figures
// belong to the period that is running now.
json Champs::Current(StorageContext& ctx, int64_t playerId) {
    const int64_t periodId = Advance(ctx);
    Database& db = ctx.Db();
    int64_t endAt = 0;
    {
        auto q = db.Prepare("SELECT end_at FROM champ_periods WHERE id = ?1");
        q->Bind(1, periodId);
        if (q->Step()) endAt = q->Int(0);
    }
    json champs = json::array();
    for (const auto& hero : ChampHeroes()) {
        int64_t total = 0;
        int64_t own = 0;
        // One pass gives both sums. SUM over no rows is NULL, so COALESCE turns a hero without
        // bets into 0.
        auto q = db.Prepare(
            "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(CASE WHEN player_id = ?3 THEN amount "
            "END), 0) FROM champ_bets WHERE period_id = ?1 AND hero_id = ?2");
        q->Bind(1, periodId).Bind(2, int64_t(hero.id)).Bind(3, playerId);
        if (q->Step()) {
            total = q->Int(0);
            own = q->Int(1);
        }
        // Single bet rows are capped, but a sum over many players can still exceed int32, hence
        // the second cap on output.
        champs.push_back({{"id", hero.id},
                          {"name", hero.name},
                          {"totalBetCounter", std::min(total, kMaxCounter)},
                          {"playerBetCounter", std::min(own, kMaxCounter)},
                          {"winReward", hero.winReward},
                          {"betPrice", hero.betPrice}});
    }
    return json{{"id", periodId}, {"endDate", IsoUtc(endAt)}, {"champs", std::move(champs)}};
}

// Places one bet at the hero's price. Since Advance runs first, even a refused choice settles
// ended periods.
json Champs::Choose(StorageContext& ctx, int64_t playerId, int64_t heroId) {
    const int64_t periodId = Advance(ctx);
    const ChampHeroInfo* hero = FindHero(heroId);
    if (!hero) return Answer(false, kChampsHeroMissing);
    Player player = LoadPlayer(ctx, playerId);
    // A balance equal to the price is enough and leaves 0 coins.
    if (player.counters.coin < hero->betPrice) return Answer(false, kChampsCoinShort);
    player.counters.coin -= hero->betPrice;
    ctx.Store().SaveCounters(player);
    // The amount counts bets, not coins: choosing the same hero three times leaves one row with
    // amount 3. The hero is part of the key, so a player may back several heroes in one period.
    auto q = ctx.Db().Prepare(
        "INSERT INTO champ_bets (period_id, player_id, hero_id, amount) VALUES (?1, ?2, ?3, 1) "
        "ON CONFLICT (period_id, player_id, hero_id) DO UPDATE SET amount = CASE WHEN "
        "champ_bets.amount >= 2147483647 THEN 2147483647 ELSE champ_bets.amount + 1 END");
    q->Bind(1, periodId).Bind(2, playerId).Bind(3, int64_t(hero->id));
    q->Run();
    return Answer(true, "kamu memilih " + std::string(hero->name));
}

// Reports the newest settled period after prevCheckedId in which the player bet. With bets in
// periods 4, 6 and 7, where 7 still runs, a previous id of 4 gives 6. The caller sends the
// returned checkedId next time to move on.
json Champs::CheckHistory(StorageContext& ctx, int64_t playerId, int64_t prevCheckedId) {
    Advance(ctx);
    Database& db = ctx.Db();
    int64_t periodId = 0;
    int64_t winnerHero = 0;
    {
        auto q = db.Prepare(
            "SELECT p.id, p.winner_hero FROM champ_periods p WHERE p.winner_hero IS NOT NULL "
            "AND p.id > ?2 AND EXISTS (SELECT 1 FROM champ_bets b WHERE b.period_id = p.id AND "
            "b.player_id = ?1) ORDER BY p.id DESC LIMIT 1");
        q->Bind(1, playerId).Bind(2, prevCheckedId);
        if (q->Step()) {
            periodId = q->Int(0);
            winnerHero = q->Int(1);
        }
    }
    // Id 0 stands for nothing new to report; the answer keeps the same members, with empty values.
    if (periodId == 0)
        return json{
            {"checkedId", 0}, {"heroWinner", ""}, {"bets", json::array()}, {"reward", nullptr}};
    json bets = json::array();
    {
        auto q = db.Prepare(
            "SELECT hero_id, amount FROM champ_bets WHERE period_id = ?1 AND player_id = ?2 "
            "ORDER BY hero_id");
        q->Bind(1, periodId).Bind(2, playerId);
        while (q->Step())
            bets.push_back(
                {{"heroName", HeroName(q->Int(0))}, {"amount", std::min(q->Int(1), kMaxCounter)}});
    }
    // Stays null when the player had no bet on the winner. The query does not look at the claimed
    // flag, so a reward already claimed is listed too; ClaimReward refuses it.
    json reward = nullptr;
    {
        auto q = db.Prepare(
            "SELECT id, quantity FROM champ_rewards WHERE period_id = ?1 AND player_id = ?2");
        q->Bind(1, periodId).Bind(2, playerId);
        if (q->Step())
            reward = {{"rewardId", q->Int(0)},
                      {"itemName", "activityPoin"},
                      {"quantity", q->Int(1)},
                      {"viewItemName", "Bintang"},
                      {"detail", "hadiah Pirate King sesi " + std::to_string(periodId)}};
    }
    return json{{"checkedId", periodId},
                {"heroWinner", HeroName(winnerHero)},
                {"bets", std::move(bets)},
                {"reward", std::move(reward)}};
}

// Marks the reward as claimed, then adds it to the player's activityPoin. Both steps need the same
// storage job, or a failure between them would lose the reward.
json Champs::ClaimReward(StorageContext& ctx, int64_t playerId, int64_t rewardId) {
    Database& db = ctx.Db();
    int64_t quantity = 0;
    {
        auto q = db.Prepare(
            "SELECT quantity, claimed FROM champ_rewards WHERE id = ?1 AND player_id = ?2");
        q->Bind(1, rewardId).Bind(2, playerId);
        // The player id is part of the condition, so another player's reward is answered as
        // missing.
        if (!q->Step()) return Answer(false, kChampsRewardMissing);
        if (q->Int(1) != 0) return Answer(false, kChampsRewardClaimed);
        quantity = q->Int(0);
    }
    {
        // The same claim on another back end at this moment: only one of them marks it.
        auto q = db.Prepare("UPDATE champ_rewards SET claimed = 1 WHERE id = ?1 AND claimed = 0");
        q->Bind(1, rewardId);
        q->Run();
        // The flag read above may be out of date by now; the changed-row count decides who gets
        // paid.
        if (db.Changes() != 1) return Answer(false, kChampsRewardClaimed);
    }
    Player player = LoadPlayer(ctx, playerId);
    // The sum is formed in 64 bits before the cap: 2147483600 + 100 becomes 2147483647.
    player.counters.activityPoin = std::min(player.counters.activityPoin + quantity, kMaxCounter);
    ctx.Store().SaveCounters(player);
    return Answer(true, "hadiah berhasil diklaim");
}

namespace {
using nlohmann::json;

// Set by Configure, or by ServerChamps on first use when Configure has not run.
std::unique_ptr<Champs> serverChamps;

// A refusal for a whole-number member that does not fit: 400, naming the member.
RestResponse OutOfRange(std::string_view key) {
    return RefusalResponse(400, std::string(key) + " di luar jangkauan");
}

// The champs endpoints, called with credentials. Every change of coins or stars runs in the one
// storage job of its request, so it is one transaction.
RestResponse Current(const RestCall& call) {
    return JsonResponse(200, call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return ServerChamps().Current(ctx, call.playerId);
    }));
}

RestResponse Choose(const RestCall& call) {
    json body = json::parse(call.request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return RefusalResponse(400, kBadRequest);
    // Two kinds of refusal: a number out of range is a 400 that names the member, while a missing
    // or otherwise unusable one gets the same text as an unknown hero.
    auto heroId = ReadIntegerMember(body, "heroId");
    if (heroId.state == JsonInteger::State::OutOfRange) return OutOfRange("heroId");
    if (!heroId.Ok()) return RefusalResponse(200, kChampsHeroMissing);
    return JsonResponse(200, call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return ServerChamps().Choose(ctx, call.playerId, heroId.value);
    }));
}

RestResponse CheckHistory(const RestCall& call) {
    json body = json::parse(call.request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return RefusalResponse(400, kBadRequest);
    auto prev = ReadIntegerMember(body, "prevCheckedId");
    if (prev.state == JsonInteger::State::OutOfRange) return OutOfRange("prevCheckedId");
    // A missing or unusable previous id counts as 0, which searches from the first period on.
    return JsonResponse(200, call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return ServerChamps().CheckHistory(ctx, call.playerId, prev.Ok() ? prev.value : 0);
    }));
}

RestResponse ClaimReward(const RestCall& call) {
    json body = json::parse(call.request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return RefusalResponse(400, kBadRequest);
    auto rewardId = ReadIntegerMember(body, "rewardId");
    if (rewardId.state == JsonInteger::State::OutOfRange) return OutOfRange("rewardId");
    if (!rewardId.Ok()) return RefusalResponse(200, kChampsRewardMissing);
    json answer = call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return ServerChamps().ClaimReward(ctx, call.playerId, rewardId.value);
    });
    // Read after the storage job has returned, so a refused claim leaves no log line.
    if (answer.value("success", false)) spdlog::info("champs reward claimed: {}", call.username);
    return JsonResponse(200, answer);
}

// Replaces any earlier instance, so references taken from ServerChamps before this call become
// invalid.
void Configure(const FeatureStart& start) {
    serverChamps =
        std::make_unique<Champs>(start.options.features.Read<ChampsSettings>(), start.seed);
}

constexpr EndpointDecl kEndpoints[] = {
    {"/champs", Access::Credentials, Current},
    {"/champs/choose", Access::Credentials, Choose},
    {"/champs/check-history", Access::Credentials, CheckHistory},
    {"/champs/claim-reward", Access::Credentials, ClaimReward},
};

constexpr OptionDecl kOptions[] = {
    {"champs-seconds", "N", "length of a champs period (default 900)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // The lower bound of 1 matters beyond input checking: Advance divides by this value.
         if (!ParseNumber<int64_t>(v, o.features.Get<ChampsSettings>().periodSeconds, 1, 7 * 86400))
             return "--champs-seconds needs 1 to 604800";
         return std::nullopt;
     }},
};
}  // namespace

// Without Configure, the fallback uses default settings and seed 0.
Champs& ServerChamps() {
    if (!serverChamps) serverChamps = std::make_unique<Champs>(ChampsSettings{}, 0);
    return *serverChamps;
}

NARVO_DEFINE_FEATURE(champs) = {.name = "champs",
                                .endpoints = kEndpoints,
                                .options = kOptions,
                                .configure = Configure,
                                .schema = ChampsSchema};

// The keys carry logic as well as lookups. The primary key of champ_bets is the conflict target in
// Choose, and the unique pair in champ_rewards is the one in Settle; without them those statements
// fail. A NULL winner_hero marks a period as unsettled, and claimed goes from 0 to 1 once.
SchemaSteps ChampsSchema() {
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS champ_periods (
  id          {serial},
  start_at    BIGINT NOT NULL,
  end_at      BIGINT NOT NULL,
  winner_hero BIGINT
);
CREATE TABLE IF NOT EXISTS champ_bets (
  period_id BIGINT NOT NULL REFERENCES champ_periods(id),
  player_id BIGINT NOT NULL REFERENCES players(id),
  hero_id   BIGINT NOT NULL,
  amount    BIGINT NOT NULL,
  PRIMARY KEY (period_id, player_id, hero_id)
);
CREATE TABLE IF NOT EXISTS champ_rewards (
  id        {serial},
  period_id BIGINT NOT NULL REFERENCES champ_periods(id),
  player_id BIGINT NOT NULL REFERENCES players(id),
  quantity  BIGINT NOT NULL,
  claimed   BIGINT NOT NULL DEFAULT 0,
  UNIQUE (period_id, player_id)
);
CREATE INDEX IF NOT EXISTS champ_rewards_period ON champ_rewards(period_id);
)sql";
    return {{1, [](Database& db) { db.ExecSchema(kTables); }}};
}

}  // namespace narvo::server
