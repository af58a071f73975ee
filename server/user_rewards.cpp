/*
 * Keeps goods waiting for a player in the database and pays them out on request.
 * GrantPendingReward adds a row, FetchUserRewards grants what is due and sends the open rows, and
 * ClaimUserReward stamps one row and adds its amount to the player's counters. A row is open while
 * claimed_at is NULL; a stamped row stays in the table but is no longer listed or paid. The
 * login_day in pending_reward_players stops a second login grant on the same day. Both commands
 * take the player id from the connection, not from the client's data.
 */
#include "server/user_rewards.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include <flatbuffers/flatbuffers.h>
#include <spdlog/spdlog.h>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/feature.h"
#include "server/game_rules.h"
#include "server/json_numbers.h"
#include "server/schema.h"

namespace narvo::server {
namespace {

namespace NM = NetworkMessage;

// Dividing Unix seconds by this gives the UTC day number: 172799 is still day 1, 172800 is day 2.
constexpr int64_t kSecondsPerDay = 86400;
// Largest 32-bit signed value, the upper limit for a granted amount and for the energy and hammer
// counters when a reward is paid.
constexpr int64_t kWireMax = std::numeric_limits<int32_t>::max();

struct PendingReward {
    int64_t id = 0;
    std::string itemName;
    int64_t amount = 0;
    std::string detail;
};

// Returns the oldest open rewards up to the list size. Later ones are not lost: they move into the
// list as earlier ones are claimed.
std::vector<PendingReward> Unclaimed(StorageContext& ctx, int64_t playerId) {
    auto q = ctx.Db().Prepare(
        "SELECT id, item_name, amount, detail FROM pending_rewards "
        "WHERE player_id = ?1 AND claimed_at IS NULL ORDER BY id LIMIT ?2");
    q->Bind(1, playerId).Bind(2, int64_t{kPendingRewardListSize});
    std::vector<PendingReward> out;
    while (q->Step()) out.push_back({q->Int(0), q->Text(1), q->Int(2), q->Text(3)});
    return out;
}

Frame UserRewardsDataFrame(const std::vector<PendingReward>& rewards) {
    flatbuffers::FlatBufferBuilder fbb(256);
    std::vector<flatbuffers::Offset<NM::UserReward>> entries;
    entries.reserve(rewards.size());
    for (const PendingReward& r : rewards) {
        // FlatBuffers does not allow a string to be built while a table is open, so both strings
        // are finished before CreateUserReward starts.
        auto item = fbb.CreateString(r.itemName);
        auto detail = fbb.CreateString(r.detail);
        // The second id is not used by this back end; the reward's own id stands in it.
        entries.push_back(NM::CreateUserReward(fbb, WireInt(r.id), item, WireInt(r.amount), detail,
                                               WireInt(r.id)));
    }
    // The vector holds offsets to the entries, so it can be written only after the entries
    // themselves.
    auto vector = fbb.CreateVector(entries);
    fbb.Finish(NM::CreateUserRewardsData(fbb, vector));
    return FinishFrame(fbb, NM::MessageTag::UserRewardsData);
}

int64_t AddCapped(int64_t value, int64_t amount, int64_t cap) {
    return std::min(cap, value + amount);
}

// Adds the goods to the counters in memory; the caller has to save them. The names must match
// IsPayableItem, because an unknown name falls through and pays nothing. For shields, the outer
// max leaves a counter that is already above kMaxShield as it is, where the cap alone would lower
// it.
void Pay(Counters& c, std::string_view itemName, int64_t amount) {
    if (itemName == "coin") {
        AddCoins(c, amount);
    } else if (itemName == "energy") {
        c.energy = AddCapped(c.energy, amount, kWireMax);
    } else if (itemName == "shield") {
        // Shields beyond what a player may hold are not kept, as with a spin's shields.
        c.shield = std::max(c.shield, AddCapped(c.shield, amount, kMaxShield));
    } else if (itemName == "hammer") {
        c.hammer = AddCapped(c.hammer, amount, kWireMax);
    }
}

// Failure is reported through `ok`, because the 0 returned for a missing key could also be a real
// value. A string such as "12" or a float such as 12.0 is refused too.
int64_t IntField(const nlohmann::json& data, const char* key, bool& ok) {
    // Only JSON integers count; a value beyond int64 is refused, never wrapped.
    auto it = data.find(key);
    ok = it != data.end() && it->is_number_integer();
    if (!ok) return 0;
    JsonInteger n = ReadInteger(*it);
    ok = n.Ok();
    return n.value;
}

}  // namespace

bool IsPayableItem(std::string_view itemName) {
    return itemName == "coin" || itemName == "energy" || itemName == "shield" ||
           itemName == "hammer";
}

int64_t GrantPendingReward(StorageContext& ctx, int64_t playerId, std::string_view itemName,
                           int64_t amount, std::string_view title) {
    // The checks run before the insert, so a stored row can be paid later without checking its
    // name or amount again.
    if (!IsPayableItem(itemName)) throw std::invalid_argument("pending reward of unknown goods");
    if (amount < 1 || amount > kWireMax) throw std::invalid_argument("pending reward amount");
    if (title.empty()) throw std::invalid_argument("pending reward without a title");
    auto q = ctx.Db().Prepare(
        "INSERT INTO pending_rewards (player_id, item_name, amount, detail, granted_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5) RETURNING id");
    q->Bind(1, playerId)
        .Bind(2, itemName)
        .Bind(3, amount)
        .Bind(4, title)
        .Bind(5, ctx.GameRules().Now());
    // RETURNING makes the insert yield one row with the new id; no row means there is no id to
    // hand back.
    if (!q->Step()) throw std::runtime_error("pending reward not numbered");
    return q->Int(0);
}

std::vector<Frame> FetchUserRewards(StorageContext& ctx, int64_t playerId) {
    const int64_t today = ctx.GameRules().Now() / kSecondsPerDay;
    auto last =
        ctx.Db().Prepare("SELECT login_day FROM pending_reward_players WHERE player_id = ?1");
    last->Bind(1, playerId);
    const bool known = last->Step();
    // -1 lies before any real day, so a player without a row is always due the first day's
    // handling.
    const int64_t lastDay = known ? last->Int(0) : -1;
    if (!known) {
        // With a setting of 2 this grants 500 and then 1000 coins, titled with the numbers 1 and
        // 2.
        for (int64_t i = 0; i < ctx.GameRules().Settings().startPendingRewards; ++i)
            GrantPendingReward(ctx, playerId, "coin", kStartRewardCoins * (i + 1),
                               std::string(kStartRewardTitle) + " " + std::to_string(i + 1));
    }
    // One login reward per UTC day with a fetch, the player's first day included.
    if (lastDay < today) {
        if (ctx.GameRules().Settings().dailyReward)
            GrantPendingReward(ctx, playerId, "coin", kDailyLoginCoins, kDailyLoginTitle);
        // The day is stored even when the daily reward is off. The row also marks the player as
        // known, so without it the welcome rewards would be granted again on the next fetch.
        auto q = ctx.Db().Prepare(
            "INSERT INTO pending_reward_players (player_id, login_day) VALUES (?1, ?2) "
            "ON CONFLICT(player_id) DO UPDATE SET login_day = excluded.login_day");
        q->Bind(1, playerId).Bind(2, today);
        q->Run();
    }
    return {UserRewardsDataFrame(Unclaimed(ctx, playerId))};
}

// Every refusal answers with the current counters and no error frame, so the client's view is
// brought up to date either way. A missing player throws instead.
std::vector<Frame> ClaimUserReward(StorageContext& ctx, int64_t playerId,
                                   const nlohmann::json& data) {
    bool ok = false;
    const int64_t rewardId = IntField(data, "rewardId", ok);
    // Through the game first, so the energy refill due by now is applied as on every other read.
    ctx.GameRules().GameData(playerId);
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    if (!ok) {
        spdlog::warn("claim-reward without a numeric rewardId refused");
        return {PlayerGameDataFrame(player->counters)};
    }
    // The player_id condition keeps a player from claiming another's reward by guessing its id.
    auto find = ctx.Db().Prepare(
        "SELECT item_name, amount FROM pending_rewards "
        "WHERE id = ?1 AND player_id = ?2 AND claimed_at IS NULL");
    find->Bind(1, rewardId).Bind(2, playerId);
    if (!find->Step()) {
        spdlog::info("claim-reward {} refused: not an unclaimed reward of the player", rewardId);
        return {PlayerGameDataFrame(player->counters)};
    }
    const std::string itemName = find->Text(0);
    const int64_t amount = find->Int(1);
    // The row is stamped before anything is paid, and the claimed_at condition lets the stamp
    // succeed once per reward.
    auto mark = ctx.Db().Prepare(
        "UPDATE pending_rewards SET claimed_at = ?1 WHERE id = ?2 AND claimed_at IS NULL");
    mark->Bind(1, ctx.GameRules().Now()).Bind(2, rewardId);
    mark->Run();
    // Unless exactly one row was stamped, this call did not claim the reward and must not pay it.
    if (ctx.Db().Changes() != 1) return {PlayerGameDataFrame(player->counters)};
    Pay(player->counters, itemName, amount);
    ctx.Store().SaveCounters(*player);
    return {PlayerGameDataFrame(player->counters)};
}

namespace {
constexpr CommandDecl kCommands[] = {
    {"fetch-rewards", [](StorageContext& ctx, const Connection& c,
                         const nlohmann::json&) { return FetchUserRewards(ctx, c.playerId); }},
    {"claim-reward",
     [](StorageContext& ctx, const Connection& c, const nlohmann::json& data) {
         return ClaimUserReward(ctx, c.playerId, data);
     }},
};

constexpr OptionDecl kOptions[] = {
    {"no-daily-reward", "", "no daily login reward (tests whose subject is something else)",
     [](Options& o, const std::string&) -> std::optional<std::string> {
         o.features.Get<GameSettings>().dailyReward = false;
         return std::nullopt;
     }},
    {"start-pending-rewards", "N",
     "extra pending rewards on a player's first fetch (tests; default 0)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // ParseNumber gets the setting itself as its target, along with the accepted range of 0
         // to 20.
         if (!ParseNumber<int64_t>(v, o.features.Get<GameSettings>().startPendingRewards, 0, 20))
             return "--start-pending-rewards needs 0 to 20";
         return std::nullopt;
     }},
};
}  // namespace

NARVO_DEFINE_FEATURE(user_rewards) = {.name = "user_rewards",
                                      .commands = kCommands,
                                      .options = kOptions,
                                      .schema = UserRewardsSchema};

// The index starts with the two columns that Unclaimed filters on and ends with the id it sorts
// by. claimed_at is the one column that may be NULL in its table, as NULL marks an open reward.
// Deleting a player removes the player's rows from both tables.
SchemaSteps UserRewardsSchema() {
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS pending_rewards (
  id         {serial},
  player_id  BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  item_name  TEXT NOT NULL,
  amount     BIGINT NOT NULL,
  detail     TEXT NOT NULL,
  granted_at BIGINT NOT NULL,
  claimed_at BIGINT
);
CREATE INDEX IF NOT EXISTS pending_rewards_open ON pending_rewards (player_id, claimed_at, id);
CREATE TABLE IF NOT EXISTS pending_reward_players (
  player_id  {key} REFERENCES players(id) ON DELETE CASCADE,
  login_day  BIGINT NOT NULL
);
)sql";
    return {{1, [](Database& db) { db.ExecSchema(kTables); }}};
}

}  // namespace narvo::server
