#include "server/profile.h"

#include <spdlog/spdlog.h>

#include "server/feature.h"

namespace narvo::server {

namespace {
std::string StringField(const nlohmann::json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return {};
}

bool HasControlCharacters(std::string_view s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (char ch : s) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::vector<Frame> FetchProfile(StorageContext& ctx, const Connection& c, const nlohmann::json&) {
    auto profile = ctx.Store().FindProfile(c.playerId);
    if (!profile) throw PlayerMissing();
    return {PlayerProfileDataFrame(*profile, c.avatarBase + profile->username)};
}

std::vector<Frame> SubmitProfile(StorageContext& ctx, const Connection& c,
                                 const nlohmann::json& data) {
    std::string nickname = StringField(data, "nickname");
    std::string phone = StringField(data, "phone");
    if (CodePoints(nickname) > 30) return {GlobalSimpleNotifFrame(kNicknameTooLong)};
    if (HasControlCharacters(nickname)) return {GlobalSimpleNotifFrame(kNicknameInvalid)};
    bool digits = phone.size() <= 15;
    for (char ch : phone) digits = digits && ch >= '0' && ch <= '9';
    if (!digits) return {GlobalSimpleNotifFrame(kPhoneInvalid)};
    ctx.Store().SaveProfile(c.playerId, nickname, phone);
    auto profile = ctx.Store().FindProfile(c.playerId);
    if (!profile) throw PlayerMissing();
    return {PlayerProfileDataFrame(*profile, c.avatarBase + profile->username),
            GlobalSimpleNotifFrame(kProfileSaved)};
}

std::vector<Frame> UpdateFcm(StorageContext& ctx, const Connection& c, const nlohmann::json& data) {
    // Only a text replaces the stored push token: a number, null or a missing field is refused
    // and the token kept.
    auto it = data.find("token");
    if (it == data.end() || !it->is_string()) {
        spdlog::warn("update-fcm from {} without a text token ignored", c.username);
        return {};
    }
    const std::string& token = it->get_ref<const std::string&>();
    if (token.size() <= kMaxFcmTokenBytes && !HasControlCharacters(token)) {
        ctx.Store().SaveFcmToken(c.playerId, token);
    } else {
        spdlog::warn("update-fcm from {} with an unusable token ignored", c.username);
    }
    return {};
}

constexpr CommandDecl kCommands[] = {
    {"fetch-profile", FetchProfile},
    {"submit-profile", SubmitProfile},
    {"update-fcm", UpdateFcm},
};
}  // namespace

NARVO_DEFINE_FEATURE(profile) = {.name = "profile", .commands = kCommands};

}  // namespace narvo::server
