/*
 * Turns a client's text message into a command and runs it against the player's state, giving back
 * the frames to send. ParseEnvelope makes sure `data` is an object, which the handlers rely on;
 * RunCommand then matches the cid and either does the work here or hands it to the feature
 * concerned. Refused input is answered with a notification frame or, for push tokens, only logged,
 * while a missing profile is thrown. A new command must be added to both IsKnownCommand and
 * RunCommand.
 */
#include "server/commands.h"

#include <spdlog/spdlog.h>

#include "server/accounts.h"
#include "server/magic_cash.h"
#include "server/missions.h"
#include "server/onetime_reward.h"
#include "server/shop.h"
#include "server/user_rewards.h"
#include "server/video.h"
#include "server/vip.h"

namespace narvo::server {

namespace {
// Missing, null and non-text values all come back empty, so a caller cannot tell them from an
// empty text. Numbers are not converted: {"phone": 812} reads as "".
std::string StringField(const nlohmann::json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return {};
}

bool HasControlCharacters(std::string_view s) {
    for (char ch : s) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass as below
        // 0x20, so every accented name would be refused without this cast.
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (char ch : s) {
        // Bytes of the form 10xxxxxx continue a character and are skipped. "é" is C3 A9 and counts
        // once, so the nickname limit is in code points, not bytes.
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::vector<Frame> Spin(StorageContext& ctx, const Connection& c) {
    SpinReply spin = ctx.GameRules().Spin(c.playerId);
    // A refused spin returns before the mission count, so it adds no mission progress.
    if (!spin.accepted) return {GlobalSimpleNotifFrame(kNoEnergy)};
    CountMissionSpin(ctx, c.playerId, spin.raid.has_value());
    // The client always sends multiplier 1, and this back end applies no other.
    return {SpinResultFrame(spin, 1)};
}

std::vector<Frame> SubmitProfile(StorageContext& ctx, const Connection& c,
                                 const nlohmann::json& data) {
    std::string nickname = StringField(data, "nickname");
    std::string phone = StringField(data, "phone");
    // All checks come before SaveProfile, so a refused form changes neither field.
    if (CodePoints(nickname) > 30) return {GlobalSimpleNotifFrame(kNicknameTooLong)};
    if (HasControlCharacters(nickname)) return {GlobalSimpleNotifFrame(kNicknameInvalid)};
    bool digits = phone.size() <= 15;
    // Once false, `digits` stays false. An empty phone passes, as there is no character to reject.
    for (char ch : phone) digits = digits && ch >= '0' && ch <= '9';
    if (!digits) return {GlobalSimpleNotifFrame(kPhoneInvalid)};
    ctx.Store().SaveProfile(c.playerId, nickname, phone);
    // Read again after saving so that the frame shows the stored profile and not the submitted
    // text.
    auto profile = ctx.Store().FindProfile(c.playerId);
    if (!profile) throw PlayerMissing();
    return {PlayerProfileDataFrame(*profile, c.avatarBase + profile->username),
            GlobalSimpleNotifFrame(kProfileSaved)};
}
}  // namespace

// Each nullopt return sets `error` first; on success it stays None.
std::optional<Command> ParseEnvelope(std::string_view text, EnvelopeError& error) {
    error = EnvelopeError::None;
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    nlohmann::json envelope = nlohmann::json::parse(text, nullptr, false);
    if (envelope.is_discarded()) {
        error = EnvelopeError::NotJson;
        return std::nullopt;
    }
    if (!envelope.is_object()) {
        error = EnvelopeError::NotCommand;
        return std::nullopt;
    }
    // Tested before "cid", so a message carrying both keys is reported as Rpc.
    if (envelope.contains("t")) {
        error = EnvelopeError::Rpc;
        return std::nullopt;
    }
    auto cid = envelope.find("cid");
    if (cid == envelope.end() || !cid->is_string()) {
        error = EnvelopeError::NotCommand;
        return std::nullopt;
    }
    Command command;
    command.cid = cid->get<std::string>();
    command.data = nlohmann::json::object();
    auto data = envelope.find("data");
    if (data != envelope.end() && !data->is_null()) {
        if (data->is_string()) {
            // The client wraps its data as text, which needs a second parse: "{\"token\":\"a\"}"
            // becomes an object with a token. An empty text keeps the empty object set above.
            const auto& inner = data->get_ref<const std::string&>();
            if (!inner.empty()) {
                command.data = nlohmann::json::parse(inner, nullptr, false);
                if (command.data.is_discarded()) {
                    error = EnvelopeError::NotJson;
                    return std::nullopt;
                }
            }
        } else {
            command.data = *data;
        }
    }
    // Catches both forms: an array sent directly, and a text such as "5" that parses but is no
    // object.
    if (!command.data.is_object()) {
        error = EnvelopeError::NotCommand;
        return std::nullopt;
    }
    return command;
}

bool IsKnownCommand(std::string_view cid) {
    return cid == "spin" || cid == "fetch-game-data" || cid == "check-recharge" ||
           cid == "fetch-profile" || cid == "submit-profile" || cid == "update-fcm" ||
           cid == "fetch-notif" || cid == "claim-video" || cid == "fetch-rewards" ||
           cid == "claim-reward" || cid == "fetch-onetime-reward" ||
           cid == "claim-onetime-reward" || cid == "open-magic-pot" || cid == "fetch-magic-cash" ||
           cid == "fetch-hadiahku" || cid == "fetch-mission" || cid == "claim-mission" ||
           cid == "fetch-shop-data" || cid == "fetch-vip-membership";
}

std::vector<Frame> FailureFrames(const std::exception_ptr& failure) {
    // For any other failure the list is empty, so the client gets no frame for its command.
    if (IsStorageFull(failure)) return {GlobalSimpleNotifFrame(kStorageFull)};
    return {};
}

std::vector<Frame> RunCommand(StorageContext& ctx, const Connection& c, const Command& command) {
    const std::string& cid = command.cid;
    if (cid == "spin") return Spin(ctx, c);
    if (cid == "fetch-game-data") {
        // Runs before the counters are read, so the frame shows the state after the reset.
        ResetVideosOfPastDays(ctx, c.playerId);
        return {PlayerGameDataFrame(ctx.GameRules().GameData(c.playerId))};
    }
    if (cid == "claim-video") return ClaimVideo(ctx, c.playerId);
    if (cid == "fetch-rewards") return FetchUserRewards(ctx, c.playerId);
    if (cid == "claim-reward") return ClaimUserReward(ctx, c.playerId, command.data);
    if (cid == "fetch-onetime-reward") return FetchOnetimeRewards(ctx, c.playerId);
    if (cid == "claim-onetime-reward") return ClaimOnetimeReward(ctx, c.playerId, command.data);
    if (cid == "open-magic-pot") return OpenMagicPot(ctx, c.playerId);
    if (cid == "fetch-magic-cash") return FetchMagicCash(ctx);
    if (cid == "fetch-hadiahku") return FetchHadiahku(ctx, c.playerId, c.username);
    if (cid == "fetch-mission") return FetchMission(ctx, c.playerId);
    if (cid == "claim-mission") return ClaimMission(ctx, c.playerId);
    if (cid == "fetch-shop-data") return FetchShopData(ctx, c.playerId);
    if (cid == "fetch-vip-membership") return FetchVipMembership(ctx, c.playerId);
    if (cid == "check-recharge") {
        RechargeReply r = ctx.GameRules().CheckRecharge(c.playerId);
        // The countdown is always sent; the counters follow only when this check added energy.
        std::vector<Frame> frames{RechargeEnergyDataFrame(r.countdown)};
        if (r.energyAdded) frames.push_back(PlayerGameDataFrame(r.counters));
        return frames;
    }
    if (cid == "fetch-profile") {
        auto profile = ctx.Store().FindProfile(c.playerId);
        if (!profile) throw PlayerMissing();
        return {PlayerProfileDataFrame(*profile, c.avatarBase + profile->username)};
    }
    if (cid == "submit-profile") return SubmitProfile(ctx, c, command.data);
    if (cid == "update-fcm") {
        // Only a text replaces the stored push token: a number, null or a missing field is
        // refused and the token kept.
        auto it = command.data.find("token");
        if (it == command.data.end() || !it->is_string()) {
            spdlog::warn("update-fcm from {} without a text token ignored", c.username);
            return {};
        }
        const std::string& token = it->get_ref<const std::string&>();
        // The limit counts bytes, and exactly 4096 still passes. A refused token leaves the stored
        // one alone, and the warning names the player without printing the token.
        if (token.size() <= kMaxFcmTokenBytes && !HasControlCharacters(token)) {
            ctx.Store().SaveFcmToken(c.playerId, token);
        } else {
            spdlog::warn("update-fcm from {} with an unusable token ignored", c.username);
        }
        return {};
    }
    if (cid == "fetch-notif") {
        return {NotifLogsFrame(ctx.Store().LatestNotifications(c.playerId, kNotificationListSize))};
    }
    // Reached only by a cid that IsKnownCommand does not list.
    return {};
}

}  // namespace narvo::server
