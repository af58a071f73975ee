/*
 * Keeps one database row per player and claimed reward, and pays out when that row is first
 * inserted. A claim looks the name up among the known rewards, tries the insert, and adds coins to
 * the player's counters if a row was really added. Unknown and repeated claims change nothing and
 * get just the list of claimed names. Both commands take the player id from the connection, and
 * the table comes from the schema step registered with the feature.
 */
#include "server/onetime_reward.h"

#include <string>

#include <flatbuffers/flatbuffers.h>
#include <spdlog/spdlog.h>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/feature.h"
#include "server/game_rules.h"
#include "server/schema.h"

namespace narvo::server {
namespace {

namespace NM = NetworkMessage;

Frame ClaimedNamesFrame(StorageContext& ctx, int64_t playerId) {
    auto q = ctx.Db().Prepare(
        "SELECT name FROM onetime_rewards WHERE player_id = ?1 ORDER BY claimed_at, name");
    q->Bind(1, playerId);
    // A player with no claims gets a frame with an empty list, not an error.
    std::vector<std::string> names;
    while (q->Step()) names.push_back(q->Text(0));
    flatbuffers::FlatBufferBuilder fbb(128);
    // FlatBuffers cannot nest objects, so the strings and their vector are written before the
    // table that refers to them.
    auto vector = fbb.CreateVectorOfStrings(names);
    fbb.Finish(NM::CreateUserOnetimeRewardData(fbb, vector));
    return FinishFrame(fbb, NM::MessageTag::UserOnetimeRewardData);
}

}  // namespace

std::optional<OnetimeReward> FindOnetimeReward(std::string_view name) {
    // Each new reward needs its own branch here; a name not matched here cannot be claimed.
    if (name == kFollowIGReward.name) return kFollowIGReward;
    return std::nullopt;
}

std::vector<Frame> FetchOnetimeRewards(StorageContext& ctx, int64_t playerId) {
    return {ClaimedNamesFrame(ctx, playerId)};
}

std::vector<Frame> ClaimOnetimeReward(StorageContext& ctx, int64_t playerId,
                                      const nlohmann::json& data) {
    // find() gives end() when the key is absent or the JSON is no object, and a value that is not
    // a string is treated like an unknown name.
    auto it = data.find("rewardName");
    const std::string name = it != data.end() && it->is_string() ? it->get<std::string>() : "";
    auto reward = FindOnetimeReward(name);
    if (!reward) {
        spdlog::warn("claim-onetime-reward of an unknown reward refused");
        return {ClaimedNamesFrame(ctx, playerId)};
    }
    auto q = ctx.Db().Prepare(
        "INSERT INTO onetime_rewards (player_id, name, claimed_at) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(player_id, name) DO NOTHING");
    q->Bind(1, playerId).Bind(2, reward->name).Bind(3, ctx.GameRules().Now());
    q->Run();
    // A repeated claim hits the conflict clause and changes no row, so the coins below are added
    // once per player and name.
    if (ctx.Db().Changes() != 1) return {ClaimedNamesFrame(ctx, playerId)};
    // Through the game first, so the energy refill due by now is applied as on every other read.
    ctx.GameRules().GameData(playerId);
    // Read after GameData(), so that SaveCounters() writes back counters that already include the
    // refill.
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    AddCoins(player->counters, reward->amount);
    ctx.Store().SaveCounters(*player);
    return {PlayerGameDataFrame(player->counters),
            GlobalRewardFrame(reward->itemName, reward->amount, reward->detail),
            ClaimedNamesFrame(ctx, playerId)};
}

namespace {
constexpr CommandDecl kCommands[] = {
    {"fetch-onetime-reward",
     [](StorageContext& ctx, const Connection& c, const nlohmann::json&) {
         return FetchOnetimeRewards(ctx, c.playerId);
     }},
    {"claim-onetime-reward",
     [](StorageContext& ctx, const Connection& c, const nlohmann::json& data) {
         return ClaimOnetimeReward(ctx, c.playerId, data);
     }},
};
}  // namespace

NARVO_DEFINE_FEATURE(onetime_reward) = {
    .name = "onetime_reward", .commands = kCommands, .schema = OnetimeRewardSchema};

SchemaSteps OnetimeRewardSchema() {
    // The primary key is the pair that ON CONFLICT names in ClaimOnetimeReward, so the two must
    // change together. Deleting a player also deletes the claims.
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS onetime_rewards (
  player_id  BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  name       TEXT NOT NULL,
  claimed_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, name)
);
)sql";
    return {{1, [](Database& db) { db.ExecSchema(kTables); }}};
}

}  // namespace narvo::server
