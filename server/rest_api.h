#pragma once
// The REST endpoints. `Handle` blocks (password hashing, storage round trips), so the network
// layer runs it on the blocking pool, never on an io thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/accounts.h"
#include "server/champs.h"
#include "server/iap.h"
#include "server/leaderboard.h"
#include "server/storage_context.h"

namespace narvo::server {

struct RestRequest {
    std::string method;                   // "POST", "GET", ...
    std::string path;                     // without the query
    std::optional<std::string> username;  // the "username" header, when sent
    std::optional<std::string> token;     // the "token" header, when sent
    std::string contentType;
    std::string host;  // the "Host" header, used to form public addresses
    std::string body;
};

struct RestResponse {
    unsigned status = 200;
    std::string contentType = "application/json";
    std::string body;
};

inline constexpr std::string_view kSessionInvalid = "sesi tidak valid, silakan login ulang";
inline constexpr std::string_view kBadRequest = "permintaan tidak valid";
inline constexpr std::string_view kReportTargetMissing = "pemain tidak ditemukan";
inline constexpr std::string_view kReportInvalid = "laporan tidak valid";
inline constexpr size_t kMaxReportReasonBytes = 500;

struct VersionSettings {
    std::string minimumVersion = "1.0.0";
    std::string latestVersion = "1.0.0";
};

class RestApi {
public:
    RestApi(Storage& storage, const PasswordHasher& hasher, VersionSettings versions,
            std::vector<uint8_t> defaultAvatar);

    RestResponse Handle(const RestRequest& request);

    // The tip pictures served at "/tips/<n>.jpg"; none (the default): "/public/tips" names no
    // picture. Set before serving.
    void SetTipPictures(std::vector<std::vector<uint8_t>> pictures);
    // The key "/iap/validate" checks receipts with, and a wait before each validation (tests of
    // a client that stops while its purchase is being validated). Set before serving.
    void SetIapSettings(const IapPublicKey& publicKey, int64_t validateDelayMs);
    // The champs period and prize event lengths and the seed of the winner draw. Set before
    // serving; the defaults are 15-minute periods and weekly events.
    void SetChamps(ChampsSettings champs, EventSettings events, uint64_t seed);

    // The player id for a user name and session token; nullopt when they do not match.
    static std::optional<int64_t> Authenticate(StorageContext& ctx, std::string_view username,
                                               std::string_view token);

private:
    RestResponse Version();
    RestResponse Register(const RestRequest& request);
    RestResponse Login(const RestRequest& request);
    RestResponse ChangeAvatar(const RestRequest& request, int64_t playerId,
                              const std::string& username);
    RestResponse Report(const RestRequest& request, int64_t playerId, const std::string& username);
    RestResponse Avatar(std::string_view username);
    RestResponse Tips(const RestRequest& request);
    RestResponse TipPicture(std::string_view tail);
    RestResponse ValidateIap(const RestRequest& request, int64_t playerId);
    RestResponse ChampsEndpoint(const RestRequest& request, int64_t playerId,
                                const std::string& username);
    RestResponse EventBoard(const RestRequest& request, size_t limit);

    Storage& storage_;
    const PasswordHasher& hasher_;
    VersionSettings versions_;
    std::vector<uint8_t> defaultAvatar_;
    std::vector<std::vector<uint8_t>> tipPictures_;
    IapPublicKey iapPublicKey_ = *ParseIapPublicKey(kDevelopmentIapPublicKey);
    int64_t iapValidateDelayMs_ = 0;
    // Used on the storage thread only, inside storage jobs.
    std::unique_ptr<Champs> champs_;
    std::unique_ptr<EventLeaderboard> events_;
};

// "http://host/tips/" for a Host header that looks like one, else for `fallback`.
std::string TipsBase(std::string_view hostHeader, std::string_view fallback);

// "http://host/avatars/" for a Host header that looks like one, else for `fallback`.
std::string AvatarBase(std::string_view hostHeader, std::string_view fallback);

}  // namespace narvo::server
