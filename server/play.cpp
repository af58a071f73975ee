#include "server/play.h"

#include <fmt/format.h>

#include "server/feature.h"
#include "server/magic_cash.h"
#include "server/missions.h"
#include "server/push_router.h"
#include "server/video.h"
#include "server/vip.h"

namespace narvo::server {

std::string RaidedNotice(std::string_view raider, int64_t amount) {
    return fmt::format("{} membajak {} coin darimu!", raider, GroupedNumber(amount));
}

std::string ShieldedNotice(std::string_view raider) {
    return fmt::format("Perisaimu menahan bajakan dari {}", raider);
}

namespace {
std::vector<Frame> Spin(StorageContext& ctx, const Connection& c, const nlohmann::json&) {
    const bool vip = VipExpiresAt(ctx, c.playerId) != 0;
    SpinReply spin = ctx.GameRules().Spin(c.playerId, vip);
    if (!spin.accepted) return {GlobalSimpleNotifFrame(kNoEnergy)};
    CountMissionSpin(ctx, c.playerId, spin.raid.has_value());
    if (spin.raid) {
        // The raided player, on whichever process holds them, sees the counters the raid left
        // and is told who did it.
        const RaidOutcome& raid = *spin.raid;
        ctx.PushAfterCommit(raid.targetId, std::string(kPushGameData));
        ctx.PushAfterCommit(raid.targetId, std::string(kPushNotice) +
                                               (raid.success ? RaidedNotice(c.username, raid.amount)
                                                             : ShieldedNotice(c.username)));
    }
    // The client always sends multiplier 1, and this back end applies no other. The countdown
    // goes with the answer: the first spin from full energy starts the refill's interval now.
    const int64_t countdown =
        RechargeCountdown(spin.counters, ctx.GameRules().Now(), ctx.GameRules().Settings().energy);
    return {SpinResultFrame(spin, 1), RechargeEnergyDataFrame(countdown)};
}

std::vector<Frame> FetchGameData(StorageContext& ctx, const Connection& c, const nlohmann::json&) {
    ResetVideosOfPastDays(ctx, c.playerId);
    return {PlayerGameDataFrame(ctx.GameRules().GameData(c.playerId))};
}

std::vector<Frame> CheckRecharge(StorageContext& ctx, const Connection& c, const nlohmann::json&) {
    RechargeReply r = ctx.GameRules().CheckRecharge(c.playerId);
    std::vector<Frame> frames{RechargeEnergyDataFrame(r.countdown)};
    if (r.energyAdded) frames.push_back(PlayerGameDataFrame(r.counters));
    return frames;
}

constexpr CommandDecl kCommands[] = {
    {"spin", Spin},
    {"fetch-game-data", FetchGameData},
    {"check-recharge", CheckRecharge},
};

using Error = std::optional<std::string>;
constexpr OptionDecl kOptions[] = {
    {"start-energy", "N", "energy and maximum energy of new players (default 50)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<int64_t>(v, o.features.Get<GameSettings>().startEnergy, 0, 1'000'000'000))
             return "--start-energy needs a number";
         return std::nullopt;
     }},
    {"start-stars", "N", "stars (activityPoin) of new players (default 0)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<int64_t>(v, o.features.Get<GameSettings>().startStars, 0, 2'000'000'000))
             return "--start-stars needs a number";
         return std::nullopt;
     }},
    {"recharge-seconds", "N", "seconds per energy refill of +5 (default 300)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<int64_t>(v, o.features.Get<GameSettings>().energy.intervalSeconds, 1,
                                   86400))
             return "--recharge-seconds needs 1 to 86400";
         return std::nullopt;
     }},
};
}  // namespace

NARVO_DEFINE_FEATURE(play) = {.name = "play", .commands = kCommands, .options = kOptions};

}  // namespace narvo::server
