#pragma once
// The REST router: finds the endpoint a feature declared for a path, checks its method and, for
// the endpoints that need them, the session credentials, and calls it. `Handle` blocks (password
// hashing, storage round trips), so the network layer runs it on a blocking pool, never on an
// io thread.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/accounts.h"
#include "server/feature.h"
#include "server/rate_limit.h"
#include "server/storage_context.h"
#include "server/url.h"

namespace narvo::server {

inline constexpr std::string_view kSessionInvalid = "sesi tidak valid, silakan login ulang";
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

class RestApi {
public:
    RestApi(Storage& storage, const PasswordHasher& hasher);
    ~RestApi();

    RestResponse Handle(const RestRequest& request);

    // The pool a POST to `path` runs on: the one its endpoint declares (Requests for a path
    // that names none).
    static RunOn PoolOf(std::string_view path);
    // The paths that hash a password ("/account/login" and "/account/register").
    static bool IsAccountPath(std::string_view path) { return PoolOf(path) == RunOn::Hashing; }
    // Counts a login or registration attempt; the refusal to send at once when the address or
    // the user name has none left. Cheap: runs before the attempt is queued for hashing.
    std::optional<RestResponse> AdmitAccountAttempt(const RestRequest& request);
    // The refusal of a login or registration, in the answer shape of its path.
    static RestResponse AccountRefusal(std::string_view path, std::string_view message);
    // The answer for a request whose handler failed (the storage full, or another fault).
    static RestResponse FailureResponse(std::exception_ptr failure);
    void SetAttemptLimits(const AttemptLimits& limits);

    // The player id for a user name and session token; nullopt when they do not match.
    static std::optional<int64_t> Authenticate(StorageContext& ctx, std::string_view username,
                                               std::string_view token);

private:
    void AttemptSucceeded(const RestRequest& request, std::string_view username);

    Storage& storage_;
    const PasswordHasher& hasher_;
    std::unique_ptr<RateLimiter> addressAttempts_;
    std::unique_ptr<RateLimiter> nameFailures_;         // by user name
    std::unique_ptr<RateLimiter> nameAddressFailures_;  // by user name and peer address
};

}  // namespace narvo::server
