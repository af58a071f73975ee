#include "server/rest_api.h"

#include <spdlog/spdlog.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/avatar.h"
#include "server/json_numbers.h"
#include "server/multipart.h"
#include "server/tips.h"

namespace narvo::server {

using nlohmann::json;

namespace {
RestResponse Json(unsigned status, const json& body) {
    RestResponse r;
    r.status = status;
    r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

RestResponse Refusal(unsigned status, std::string_view message) {
    return Json(status, {{"success", false}, {"message", message}});
}

// The two string members of an account body; nullopt for a body that is not such an object.
struct AccountBody {
    std::optional<std::string> username;
    std::optional<std::string> password;
};
std::optional<AccountBody> ParseAccountBody(const std::string& text) {
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    AccountBody out;
    if (auto it = body.find("username"); it != body.end() && it->is_string())
        out.username = it->get<std::string>();
    if (auto it = body.find("password"); it != body.end() && it->is_string())
        out.password = it->get<std::string>();
    return out;
}

// Rows of the champs panel's short top list.
constexpr size_t kChampsBoardRows = 5;

// A refusal for a whole-number member that does not fit: 400, naming the member.
RestResponse OutOfRange(std::string_view key) {
    return Refusal(400, std::string(key) + " di luar jangkauan");
}

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
}
}  // namespace

namespace {
std::string PublicBase(std::string_view host, std::string_view fallback, std::string_view dir) {
    bool ok = !host.empty() && host.size() <= 255;
    for (char c : host) ok = ok && IsHostChar(c);
    return "http://" + std::string(ok ? host : fallback) + std::string(dir);
}
}  // namespace

std::string AvatarBase(std::string_view host, std::string_view fallback) {
    return PublicBase(host, fallback, "/avatars/");
}

std::string TipsBase(std::string_view host, std::string_view fallback) {
    return PublicBase(host, fallback, "/tips/");
}

void RestApi::SetTipPictures(std::vector<std::vector<uint8_t>> pictures) {
    tipPictures_ = std::move(pictures);
}

RestApi::RestApi(Storage& storage, const PasswordHasher& hasher, VersionSettings versions,
                 std::vector<uint8_t> defaultAvatar)
    : storage_(storage),
      hasher_(hasher),
      versions_(std::move(versions)),
      defaultAvatar_(std::move(defaultAvatar)),
      champs_(std::make_unique<Champs>(ChampsSettings{}, 0)),
      events_(std::make_unique<EventLeaderboard>(EventSettings{})) {
    SetAttemptLimits(AttemptLimits{});
}

void RestApi::SetChamps(ChampsSettings champs, EventSettings events, uint64_t seed) {
    champs_ = std::make_unique<Champs>(champs, seed);
    events_ = std::make_unique<EventLeaderboard>(events);
}

std::optional<int64_t> RestApi::Authenticate(StorageContext& ctx, std::string_view username,
                                             std::string_view token) {
    if (username.empty() || token.empty() || username.size() > 64 || token.size() > 128)
        return std::nullopt;
    auto creds = ctx.Store().FindCredentials(NormalizeUsername(username));
    if (!creds || !SameDigest(creds->tokenDigest, TokenDigest(token))) return std::nullopt;
    return creds->id;
}

RestResponse RestApi::Handle(const RestRequest& req) {
    const std::string& path = req.path;
    if (path.rfind("/avatars/", 0) == 0) {
        if (req.method != "GET" && req.method != "HEAD") return Refusal(405, "method not allowed");
        return Avatar(std::string_view(path).substr(9));
    }
    if (path.rfind("/tips/", 0) == 0) {
        if (req.method != "GET" && req.method != "HEAD") return Refusal(405, "method not allowed");
        return TipPicture(std::string_view(path).substr(6));
    }
    const bool known = path == "/public/version" || path == "/account/register" ||
                       path == "/account/login" || path == "/avatar/change-avatar" ||
                       path == "/report" || path == "/public/tips" || path == "/iap/validate" ||

                       path == "/champs" || path == "/champs/choose" ||
                       path == "/champs/check-history" || path == "/champs/claim-reward" ||
                       path == "/public/leaderboard" || path == "/public/leaderboards" ||
                       path == "/winner";
    if (!known) return Refusal(404, "not found");
    if (req.method != "POST") return Refusal(405, "method not allowed");
    if (path == "/public/version") return Version();
    if (path == "/public/tips") return Tips(req);
    if (path == "/public/leaderboard") return EventBoard(req, kChampsBoardRows);
    if (path == "/public/leaderboards") return EventBoard(req, 0);
    if (path == "/account/register") return Register(req);
    if (path == "/account/login") return Login(req);

    // Endpoints called with credentials.
    if (!req.username || !req.token) return Refusal(401, kSessionInvalid);
    std::string username = NormalizeUsername(*req.username);
    auto playerId =
        storage_.Call([&](StorageContext& ctx) { return Authenticate(ctx, username, *req.token); });
    if (!playerId) return Refusal(401, kSessionInvalid);
    if (path == "/avatar/change-avatar") return ChangeAvatar(req, *playerId, username);
    if (path == "/iap/validate") return ValidateIap(req, *playerId);
    if (path == "/report") return Report(req, *playerId, username);
    return ChampsEndpoint(req, *playerId, username);
}

RestResponse RestApi::Version() {
    return Json(200, {{"minimumVersion", versions_.minimumVersion},
                      {"latestVersion", versions_.latestVersion}});
}

RestResponse RestApi::Register(const RestRequest& req) {
    auto body = ParseAccountBody(req.body);
    if (!body)
        return Json(
            400, {{"success", false}, {"message", kBadRequest}, {"username", ""}, {"token", ""}});
    auto refuse = [&](std::string_view message) {
        return Json(200, {{"success", false},
                          {"message", message},
                          {"username", body->username.value_or("")},
                          {"token", ""}});
    };
    if (!body->username) return refuse(kUsernameMissing);
    if (auto problem = CheckUsername(*body->username)) return refuse(*problem);
    if (auto problem = CheckPassword(body->password.value_or(""))) return refuse(*problem);

    std::string username = NormalizeUsername(*body->username);
    std::string hash = hasher_.Hash(*body->password);
    std::string token = NewSessionToken();
    std::string digest = TokenDigest(token);
    auto id = storage_.Call([&](StorageContext& ctx) {
        return ctx.Store().Insert(username, hash, digest, ctx.GameRules().StartCounters(),
                                  ctx.GameRules().Now());
    });
    if (!id) return refuse(kUsernameTaken);
    spdlog::info("player registered: {}", username);
    return Json(200,
                {{"success", true}, {"message", ""}, {"username", username}, {"token", token}});
}

RestResponse RestApi::Login(const RestRequest& req) {
    auto body = ParseAccountBody(req.body);
    if (!body) return Json(400, {{"success", false}, {"message", kBadRequest}, {"token", ""}});
    auto refuse = [](std::string_view message) {
        return Json(200, {{"success", false}, {"message", message}, {"token", ""}});
    };
    if (!body->username || body->username->empty()) return refuse(kUsernameMissing);
    std::string password = body->password.value_or("");
    if (body->username->size() > 64 || password.size() > 256) return refuse(kWrongCredentials);
    std::string username = NormalizeUsername(*body->username);
    auto creds =
        storage_.Call([&](StorageContext& ctx) { return ctx.Store().FindCredentials(username); });
    if (!creds) {
        hasher_.VerifyDummy(password);
        return refuse(kWrongCredentials);
    }
    if (!hasher_.Verify(creds->passwordHash, password)) return refuse(kWrongCredentials);
    std::string token = NewSessionToken();
    std::string digest = TokenDigest(token);
    storage_.Call([&](StorageContext& ctx) { ctx.Store().SetTokenDigest(creds->id, digest); });
    AttemptSucceeded(req, username);
    return Json(200, {{"success", true}, {"message", ""}, {"token", token}});
}

RestResponse RestApi::ChangeAvatar(const RestRequest& req, int64_t playerId,
                                   const std::string& username) {
    auto answer = [&](bool ok, std::string_view message) {
        std::string url = ok ? AvatarBase(req.host, "127.0.0.1") + username : "";
        return Json(200, {{"success", ok}, {"imageUrl", url}, {"message", message}});
    };
    auto boundary = MultipartBoundary(req.contentType);
    if (!boundary) return answer(false, kAvatarMissing);
    auto part = FindFormPart(req.body, *boundary, "file");
    if (!part || part->body.empty()) return answer(false, kAvatarMissing);
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(part->body.data()),
                                   part->body.size());
    // Only the re-encoded picture is stored and served, never the upload's own bytes.
    std::vector<uint8_t> jpeg;
    switch (ReencodeAvatar(bytes, jpeg)) {
        case AvatarCheck::TooLarge:
            return answer(false, kAvatarTooLarge);
        case AvatarCheck::NotJpeg:
            return answer(false, kAvatarNotJpeg);
        case AvatarCheck::Ok:
            break;
    }
    storage_.Call([&](StorageContext& ctx) {
        ctx.Store().SaveAvatar(playerId, jpeg, ctx.GameRules().Now());
    });
    spdlog::info("avatar changed: {}", username);
    return answer(true, kAvatarChanged);
}

RestResponse RestApi::Report(const RestRequest& req, int64_t playerId,
                             const std::string& username) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Refusal(400, kBadRequest);
    auto target = body.find("targetUsername");
    auto reason = body.find("reason");
    if (target == body.end() || !target->is_string() || reason == body.end() ||
        !reason->is_string()) {
        return Refusal(200, kReportInvalid);
    }
    std::string targetName = NormalizeUsername(target->get<std::string>());
    std::string reasonText = reason->get<std::string>();
    if (targetName.empty() || targetName.size() > 64 || reasonText.empty() ||
        reasonText.size() > kMaxReportReasonBytes || targetName == username) {
        return Refusal(200, kReportInvalid);
    }
    bool stored = storage_.Call([&](StorageContext& ctx) {
        if (!ctx.Store().FindCredentials(targetName)) return false;
        ctx.Store().AddReport(playerId, targetName, reasonText, ctx.GameRules().Now());
        return true;
    });
    if (!stored) return Refusal(200, kReportTargetMissing);
    spdlog::info("player report stored: {} reported {}", username, targetName);
    return Json(200, {{"success", true}});
}

RestResponse RestApi::Avatar(std::string_view rawName) {
    std::string username = NormalizeUsername(rawName);
    auto picture = storage_.Call([&](StorageContext& ctx) -> std::optional<std::vector<uint8_t>> {
        auto creds = ctx.Store().FindCredentials(username);
        if (!creds) return std::nullopt;
        auto avatar = ctx.Store().FindAvatar(creds->id);
        return avatar ? std::move(*avatar) : std::vector<uint8_t>{};
    });
    if (!picture) return Refusal(404, "not found");
    RestResponse r;
    r.contentType = "image/jpeg";
    const auto& bytes = picture->empty() ? defaultAvatar_ : *picture;
    r.body.assign(bytes.begin(), bytes.end());
    return r;
}

// No credentials: the tip of the day is public.
RestResponse RestApi::Tips(const RestRequest& req) {
    if (tipPictures_.empty()) return Json(200, {{"imageUrl", ""}});
    const int64_t now = storage_.Call([](StorageContext& ctx) { return ctx.GameRules().Now(); });
    const size_t index = TipOfDay(now, tipPictures_.size());
    return Json(200,
                {{"imageUrl", TipsBase(req.host, "127.0.0.1") + std::to_string(index) + ".jpg"}});
}

void RestApi::SetIapSettings(const IapPublicKey& publicKey, int64_t validateDelayMs) {
    iapPublicKey_ = publicKey;
    iapValidateDelayMs_ = validateDelayMs;
}

// Receipts and purchase tokens never reach the log; the product and the outcome do.
RestResponse RestApi::ValidateIap(const RestRequest& req, int64_t playerId) {
    if (iapValidateDelayMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(iapValidateDelayMs_));
    IapCheck check = CheckIapBody(req.body, iapPublicKey_);
    if (!check.purchase) {
        spdlog::info("iap refused for player {}: {}", playerId, check.refusal);
        return Json(200, {{"success", false}, {"message", check.refusal}, {"itemName", ""}});
    }
    IapResult result = storage_.Call(
        [&](StorageContext& ctx) { return CreditPurchase(ctx, playerId, *check.purchase); });
    spdlog::info("iap {} for player {}: {} ({})", result.success ? "validated" : "refused",
                 playerId, check.purchase->productId, result.message);
    return Json(
        200,
        {{"success", result.success}, {"message", result.message}, {"itemName", result.itemName}});
}

RestResponse RestApi::TipPicture(std::string_view tail) {
    const int index = TipIndex(tail, tipPictures_.size());
    if (index < 0 || tipPictures_[size_t(index)].empty()) return Refusal(404, "not found");
    const auto& bytes = tipPictures_[size_t(index)];
    RestResponse r;
    r.contentType = "image/jpeg";
    r.body.assign(bytes.begin(), bytes.end());
    return r;
}

// The champs endpoints, called with credentials. Every change of coins or stars runs in the one
// storage job of its request, so it is one transaction.
RestResponse RestApi::ChampsEndpoint(const RestRequest& req, int64_t playerId,
                                     const std::string& username) {
    const std::string& path = req.path;
    if (path == "/champs")
        return Json(200, storage_.Call(
                             [&](StorageContext& ctx) { return champs_->Current(ctx, playerId); }));
    if (path == "/winner") {
        json answer = storage_.Call([&](StorageContext& ctx) {
            return events_->Winner(ctx, *champs_, playerId, username);
        });
        return Json(200, answer);
    }
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Refusal(400, kBadRequest);
    if (path == "/champs/choose") {
        auto heroId = ReadIntegerMember(body, "heroId");
        if (heroId.state == JsonInteger::State::OutOfRange) return OutOfRange("heroId");
        if (!heroId.Ok()) return Refusal(200, kChampsHeroMissing);
        return Json(200, storage_.Call([&](StorageContext& ctx) {
            return champs_->Choose(ctx, playerId, heroId.value);
        }));
    }
    if (path == "/champs/check-history") {
        auto prev = ReadIntegerMember(body, "prevCheckedId");
        if (prev.state == JsonInteger::State::OutOfRange) return OutOfRange("prevCheckedId");
        return Json(200, storage_.Call([&](StorageContext& ctx) {
            return champs_->CheckHistory(ctx, playerId, prev.Ok() ? prev.value : 0);
        }));
    }
    auto rewardId = ReadIntegerMember(body, "rewardId");
    if (rewardId.state == JsonInteger::State::OutOfRange) return OutOfRange("rewardId");
    if (!rewardId.Ok()) return Refusal(200, kChampsRewardMissing);
    json answer = storage_.Call(
        [&](StorageContext& ctx) { return champs_->ClaimReward(ctx, playerId, rewardId.value); });
    if (answer.value("success", false)) spdlog::info("champs reward claimed: {}", username);
    return Json(200, answer);
}

// No credentials: the event and its ranking are public. The event's picture is the star tip
// picture when tips are served.
RestResponse RestApi::EventBoard(const RestRequest& req, size_t limit) {
    const std::string imageUrl =
        tipPictures_.size() > 2 ? TipsBase(req.host, "127.0.0.1") + "2.jpg" : std::string();
    return Json(200, storage_.Call([&](StorageContext& ctx) {
        return events_->Board(ctx, *champs_, limit, imageUrl);
    }));
}

}  // namespace narvo::server
