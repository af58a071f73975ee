// Limits around the REST endpoints: attempts at logging in and registering, and the answers for
// requests whose handler failed.
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "server/rate_limit.h"
#include "server/rest_api.h"

namespace narvo::server {

using nlohmann::json;

RestApi::~RestApi() = default;

// Builds new limiters, so every count so far is forgotten. The limits come per minute and are
// divided by 60: the default of 20 failures a minute for a name becomes a third of a token a
// second, on top of a burst of 100.
void RestApi::SetAttemptLimits(const AttemptLimits& limits) {
    addressAttempts_ =
        std::make_unique<RateLimiter>(limits.perAddress, limits.perAddressPerMinute / 60.0);
    nameFailures_ = std::make_unique<RateLimiter>(limits.perName, limits.perNamePerMinute / 60.0);
    nameAddressFailures_ = std::make_unique<RateLimiter>(limits.perNameAndAddress,
                                                         limits.perNameAndAddressPerMinute / 60.0);
}

namespace {
// The normalised user name of a login body, or "" for a body without one.
std::string LoginName(const std::string& body) {
    // With exceptions off a malformed body gives a discarded value, so it ends as no name and is
    // held to the address limit alone.
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return {};
    auto it = parsed.find("username");
    if (it == parsed.end() || !it->is_string()) return {};
    const auto& name = it->get_ref<const std::string&>();
    if (name.empty() || name.size() > 64) return {};
    return NormalizeUsername(name);
}
// The key of a user name's failures from one address ('\n' is in neither).
std::string NameAndAddress(std::string_view name, std::string_view peer) {
    std::string key(name);
    key += '\n';
    key += peer;
    return key;
}
}  // namespace

std::optional<RestResponse> RestApi::AdmitAccountAttempt(const RestRequest& req) {
    if (req.method != "POST" || !IsAccountPath(req.path)) return std::nullopt;
    if (!addressAttempts_->Take(req.peer)) {
        spdlog::warn("{} attempts from one address over the limit", req.path);
        return AccountRefusal(req.path, kTooManyAttempts);
    }
    if (req.path == "/account/login") {
        std::string name = LoginName(req.body);
        if (!name.empty()) {
            // Each attempt takes a token of both; a good login gives them back.
            const std::string pair = NameAndAddress(name, req.peer);
            // Asked before Take, which would itself leave the pair less than full: full means that
            // no failure of this name from this address still counts.
            const bool freshAddress = nameAddressFailures_->Full(pair);
            bool admitted = nameAddressFailures_->Take(pair);
            // A refused pair leaves the name's tokens alone. With the name at zero, an address at
            // 10 of 10 is admitted and drops to 9; its next try, before the refill, is refused and
            // gets the pair's token back.
            if (admitted && !nameFailures_->Take(name) && !freshAddress) {
                nameAddressFailures_->Give(pair);
                admitted = false;
            }
            if (!admitted) {
                // A refusal over the name costs the address nothing, so other names can still be
                // tried from it.
                addressAttempts_->Give(req.peer);
                spdlog::warn("login attempts for one user name over the limit");
                return AccountRefusal(req.path, kTooManyAttempts);
            }
        }
    }
    return std::nullopt;
}

void RestApi::AttemptSucceeded(const RestRequest& req, std::string_view username) {
    addressAttempts_->Give(req.peer);
    nameFailures_->Give(username);
    nameAddressFailures_->Give(NameAndAddress(username, req.peer));
}

RestResponse RestApi::AccountRefusal(std::string_view path, std::string_view message) {
    json body = {{"success", false}, {"message", message}, {"token", ""}};
    if (path == "/account/register") body["username"] = "";
    RestResponse r;
    r.body = body.dump();
    return r;
}

RestResponse RestApi::FailureResponse(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        spdlog::error("request failed: {}", e.what());
    } catch (...) {
        spdlog::error("request failed");
    }
    RestResponse r;
    // Asked outside the try: IsStorageFull rethrows the failure itself, and a null one counts as
    // not full, so it is answered with 500.
    const bool full = IsStorageFull(failure);
    r.status = full ? 507 : 500;
    r.body = json{{"success", false}, {"message", full ? kStorageFull : kServerError}}.dump();
    return r;
}

}  // namespace narvo::server
