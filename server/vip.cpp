/*
 * Keeps an expiry time for each VIP player in vip_members and answers the client's membership
 * query from it. VipExpiresAt is the one reader of that table: a missing row and a past expiry
 * both come back as 0, so extending and fetching agree on what counts as running. Expired rows are
 * not deleted here; ExtendVip overwrites them on the next extension.
 */
#include "server/vip.h"
#include "server/schema.h"

#include <algorithm>
#include <array>
#include <chrono>

#include <flatbuffers/flatbuffers.h>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/feature.h"

namespace narvo::server {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

std::string VipExpiryText(int64_t unixSeconds) {
    static constexpr std::array<const char*, 12> kMonths{
        "Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
        "Juli",    "Agustus",  "September", "Oktober", "November", "Desember"};
    using namespace std::chrono;
    // Integer division truncates toward zero, so negative times are shifted first to round down to
    // their day: -1 gives (-1 - 86400 + 1) / 86400 = -1, 31 December 1969, where plain division
    // would give 0, 1 January 1970.
    const sys_days day{days{unixSeconds >= 0
                                ? unixSeconds / kSecondsPerDay
                                : (unixSeconds - kSecondsPerDay + 1) / kSecondsPerDay}};
    const year_month_day ymd{day};
    return "Berlaku sampai " + std::to_string(unsigned(ymd.day())) + " " +
           kMonths[unsigned(ymd.month()) - 1] + " " + std::to_string(int(ymd.year()));
}

int64_t VipExpiresAt(StorageContext& ctx, int64_t playerId) {
    auto q = ctx.Db().Prepare("SELECT expires_at FROM vip_members WHERE player_id = ?1");
    q->Bind(1, playerId);
    const int64_t expiresAt = q->Step() ? q->Int(0) : 0;
    // The comparison is strict: a membership whose expiry equals the current second has already
    // ended.
    return expiresAt > ctx.GameRules().Now() ? expiresAt : 0;
}

void ExtendVip(StorageContext& ctx, int64_t playerId, int64_t days) {
    // With one day left, 30 more days end 31 days from now. A lapsed or missing membership reads
    // as 0, so the current time wins and no past days are counted.
    const int64_t from = std::max(VipExpiresAt(ctx, playerId), ctx.GameRules().Now());
    auto q = ctx.Db().Prepare(
        "INSERT INTO vip_members (player_id, expires_at) VALUES (?1, ?2) "
        "ON CONFLICT(player_id) DO UPDATE SET expires_at = excluded.expires_at");
    q->Bind(1, playerId).Bind(2, from + days * kSecondsPerDay);
    q->Run();
}

Frame UserVIPMemberDataFrame(bool isActive, const std::string& expiredAt) {
    namespace NM = NetworkMessage;
    flatbuffers::FlatBufferBuilder fbb(64);
    fbb.ForceDefaults(true);
    // The string has to be finished before the table is started, as FlatBuffers does not nest
    // them. A null offset leaves the text field out, even with defaults forced.
    auto text = isActive ? fbb.CreateString(expiredAt) : flatbuffers::Offset<flatbuffers::String>();
    fbb.Finish(NM::CreateUserVIPMemberData(fbb, isActive, text));
    return FinishFrame(fbb, NM::MessageTag::UserVIPMemberData);
}

std::vector<Frame> FetchVipMembership(StorageContext& ctx, int64_t playerId) {
    const int64_t expiresAt = VipExpiresAt(ctx, playerId);
    if (expiresAt == 0) return {UserVIPMemberDataFrame(false, "")};
    return {UserVIPMemberDataFrame(true, VipExpiryText(expiresAt))};
}

namespace {
constexpr CommandDecl kCommands[] = {
    {"fetch-vip-membership",
     [](StorageContext& ctx, const Connection& c, const nlohmann::json&) {
         return FetchVipMembership(ctx, c.playerId);
     }},
};
}  // namespace

NARVO_DEFINE_FEATURE(vip) = {.name = "vip", .commands = kCommands, .schema = VipSchema};

SchemaSteps VipSchema() {
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS vip_members (
  player_id  {key} REFERENCES players(id) ON DELETE CASCADE,
  expires_at BIGINT NOT NULL
);
)sql";
    return {{1, [](Database& db) { db.ExecSchema(kTables); }}};
}

}  // namespace narvo::server
