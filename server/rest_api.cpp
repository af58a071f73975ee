/*
 * Routes a request to the feature endpoint that declared its path. TheRoutes gathers the
 * declarations once; Handle tries the public prefixes first, then the exact paths, and checks the
 * caller through Authenticate where the endpoint asks for credentials. What a handler needs
 * travels in a RestCall.
 */
#include "server/rest_api.h"

#include <unordered_map>

namespace narvo::server {

namespace {
// The endpoints of every feature: the exact paths, and the prefixes of public pictures.
struct Routes {
    // The keys are views of the declared paths and the values point at the declarations, so both
    // must outlive the table.
    std::unordered_map<std::string_view, const EndpointDecl*> exact;
    std::vector<const EndpointDecl*> prefixes;
};

const Routes& TheRoutes() {
    // Built on the first call; the language makes concurrent first calls wait until it is
    // complete.
    static const Routes routes = [] {
        Routes r;
        for (const Feature* feature : Features()) {
            // For an exact path declared twice, emplace keeps the first declaration.
            for (const EndpointDecl& endpoint : feature->endpoints) {
                if (endpoint.access == Access::PublicGet)
                    r.prefixes.push_back(&endpoint);
                else
                    r.exact.emplace(endpoint.path, &endpoint);
            }
        }
        return r;
    }();
    return routes;
}
}  // namespace

RunOn RestApi::PoolOf(std::string_view path) {
    const auto& exact = TheRoutes().exact;
    auto found = exact.find(path);
    // Public prefixes are not in `exact`, so they get RunOn::Requests, as unknown paths do.
    return found == exact.end() ? RunOn::Requests : found->second->runOn;
}

RestApi::RestApi(Storage& storage, const PasswordHasher& hasher)
    : storage_(storage), hasher_(hasher) {
    SetAttemptLimits(AttemptLimits{});
}

std::optional<int64_t> RestApi::Authenticate(StorageContext& ctx, std::string_view username,
                                             std::string_view token) {
    // Bounds come first, so empty or overlong input costs neither a database lookup nor a digest.
    if (username.empty() || token.empty() || username.size() > 64 || token.size() > 128)
        return std::nullopt;
    auto creds = ctx.Store().FindCredentials(NormalizeUsername(username));
    if (!creds || !SameDigest(creds->tokenDigest, TokenDigest(token))) return std::nullopt;
    return creds->id;
}

RestResponse RestApi::Handle(const RestRequest& req) {
    const std::string_view path = req.path;
    const Routes& routes = TheRoutes();
    // The callback holds `req` by reference, so a handler must not keep it beyond this call.
    RestCall call{.request = req,
                  .storage = storage_,
                  .hasher = hasher_,
                  .loginSucceeded = [this, &req](std::string_view username) {
                      AttemptSucceeded(req, username);
                  }};
    for (const EndpointDecl* endpoint : routes.prefixes) {
        if (!path.starts_with(endpoint->path)) continue;
        // A matching prefix decides the request: a wrong method ends in 405 and does not fall
        // through to the exact paths.
        if (req.method != "GET" && req.method != "HEAD")
            return RefusalResponse(405, "method not allowed");
        // With a prefix "/pic/", the path "/pic/7.png" leaves the tail "7.png".
        call.tail = path.substr(endpoint->path.size());
        return endpoint->handle(call);
    }
    auto found = routes.exact.find(path);
    if (found == routes.exact.end()) return RefusalResponse(404, "not found");
    if (req.method != "POST") return RefusalResponse(405, "method not allowed");
    const EndpointDecl& endpoint = *found->second;
    // For exact endpoints with other access, the handler runs without username and playerId being
    // filled in here.
    if (endpoint.access == Access::Credentials) {
        if (!req.username || !req.token) return RefusalResponse(401, kSessionInvalid);
        call.username = NormalizeUsername(*req.username);
        auto playerId = storage_.Call(
            [&](StorageContext& ctx) { return Authenticate(ctx, call.username, *req.token); });
        if (!playerId) return RefusalResponse(401, kSessionInvalid);
        call.playerId = *playerId;
    }
    return endpoint.handle(call);
}

}  // namespace narvo::server
