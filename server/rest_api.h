#pragma once
// The REST endpoints. `Handle` blocks (password hashing, storage round trips), so the network
// layer runs it on the blocking pool, never on an io thread.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/accounts.h"
#include "server/champs.h"
#include "server/iap.h"
#include "server/leaderboard.h"
#include "server/rate_limit.h"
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
    std::string peer;  // the peer's address, for attempt limits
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
inline constexpr std::string_view kTooManyAttempts =
    "terlalu banyak percobaan, coba lagi beberapa menit lagi";
inline constexpr std::string_view kServerBusy = "server sedang sibuk, coba lagi sebentar lagi";
inline constexpr std::string_view kServerError = "terjadi kesalahan pada server";

// Login and registration attempts, as bursts that refill per minute: per peer address (every
// attempt; a good login gives its attempt back); failed logins per user name from one address;
// and failed logins per user name from all addresses together. A name out of the last is still
// open to an address that has not failed at it, so a stranger's guesses never lock its owner
// out.
struct AttemptLimits {
    double perAddress = 60;
    double perAddressPerMinute = 60;
    double perNameAndAddress = 10;
    double perNameAndAddressPerMinute = 2;
    double perName = 100;
    double perNamePerMinute = 20;
};

struct VersionSettings {
    std::string minimumVersion = "1.0.0";
    std::string latestVersion = "1.0.0";
};

class RestApi {
public:
    RestApi(Storage& storage, const PasswordHasher& hasher, VersionSettings versions,
            std::vector<uint8_t> defaultAvatar);
    ~RestApi();

    RestResponse Handle(const RestRequest& request);

    // "/account/login" and "/account/register": the paths that hash a password.
    static bool IsAccountPath(std::string_view path);
    // Counts a login or registration attempt; the refusal to send at once when the address or
    // the user name has none left. Cheap: runs before the attempt is queued for hashing.
    std::optional<RestResponse> AdmitAccountAttempt(const RestRequest& request);
    // The refusal of a login or registration, in the answer shape of its path.
    static RestResponse AccountRefusal(std::string_view path, std::string_view message);
    // The answer for a request whose handler failed (the storage full, or another fault).
    static RestResponse FailureResponse(std::exception_ptr failure);
    void SetAttemptLimits(const AttemptLimits& limits);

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
    std::unique_ptr<RateLimiter> addressAttempts_;
    std::unique_ptr<RateLimiter> nameFailures_;         // by user name
    std::unique_ptr<RateLimiter> nameAddressFailures_;  // by user name and peer address
    void AttemptSucceeded(const RestRequest& request, std::string_view username);
};

// "http://host/tips/" for a Host header that looks like one, else for `fallback`.
std::string TipsBase(std::string_view hostHeader, std::string_view fallback);

// "http://host/avatars/" for a Host header that looks like one, else for `fallback`.
std::string AvatarBase(std::string_view hostHeader, std::string_view fallback);

}  // namespace narvo::server
