#pragma once
// What a back-end feature adds to the server, in one declaration: its WebSocket commands, its
// REST endpoints (and whether they need credentials), its command-line options and what it
// prepares at start. The features stand in one list (server/feature_list.h); the command and
// endpoint lookups, the option parser and the usage text are built from it.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/accounts.h"
#include "server/frames.h"
#include "server/options.h"
#include "server/schema.h"
#include "server/storage_context.h"

namespace narvo::server {

// ---- WebSocket commands ----

// The signed-in player a WebSocket serves.
struct Connection {
    int64_t playerId = 0;
    std::string username;
    std::string avatarBase;  // "http://host:port/avatars/"
};

// Runs on the storage thread inside the command's job; the frames are sent, in order, once the
// job has committed. `data` is always an object.
using CommandHandler = std::vector<Frame> (*)(StorageContext& ctx, const Connection& connection,
                                              const nlohmann::json& data);

struct CommandDecl {
    std::string_view cid;
    CommandHandler run;
};

// ---- REST endpoints ----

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

inline constexpr std::string_view kBadRequest = "permintaan tidak valid";

// A JSON answer; invalid UTF-8 in a text is replaced, never thrown on.
RestResponse JsonResponse(unsigned status, const nlohmann::json& body);
// {"success": false, "message": message}.
RestResponse RefusalResponse(unsigned status, std::string_view message);
// A JPEG answer (public pictures).
RestResponse JpegResponse(const std::vector<uint8_t>& bytes);

// One REST call as an endpoint sees it. Runs on a blocking pool, never on an io thread; storage
// work goes through `storage`.
struct RestCall {
    const RestRequest& request;
    Storage& storage;
    const PasswordHasher& hasher;
    // Endpoints with credentials: the caller's id and normalised user name.
    int64_t playerId = 0;
    std::string username = {};
    // Gives back the attempts a good login took (the account endpoints' attempt limits).
    std::function<void(std::string_view username)> loginSucceeded = {};
    // The rest of the path after a prefix endpoint's prefix ("alice" of "/avatars/alice").
    std::string_view tail = {};
};

using EndpointHandler = RestResponse (*)(const RestCall& call);

enum class Access {
    Public,       // POST, anyone
    Credentials,  // POST with the "username" and "token" headers of a session
    PublicGet,    // GET or HEAD of every path under the prefix `path`
};

// Where the network layer runs an endpoint, so slow work slows only its own kind.
enum class RunOn {
    Requests,  // the pool of ordinary requests
    Hashing,   // password hashing: a few per peer address, after the login attempt limits
    Pictures,  // picture decoding: a few per account named in the request
};

struct EndpointDecl {
    std::string_view path;
    Access access;
    EndpointHandler handle;
    RunOn runOn = RunOn::Requests;
};

// ---- Options ----

// One command-line option, "--name ARGUMENT"; also "name = value" in a configuration file.
struct OptionDecl {
    std::string_view name;      // without "--"
    std::string_view argument;  // "N", "HOST:PORT", ...; empty: a switch, which takes no value
    std::string_view help;      // one line or more ('\n' between them)
    // Reads `value` (empty for a switch or a missing value) into `options`; the error text when
    // it does not fit.
    std::optional<std::string> (*parse)(Options& options, const std::string& value);
};

// ---- Start ----

struct FeatureStart {
    const Options& options;
    uint64_t seed = 0;           // of the game's random source
    bool loopback = true;        // the listen address is a loopback one
    std::string listenAddress;   // "127.0.0.1"
    Storage* storage = nullptr;  // set in `start` only
};

struct Feature {
    std::string_view name;
    std::span<const CommandDecl> commands = {};
    std::span<const EndpointDecl> endpoints = {};
    std::span<const OptionDecl> options = {};
    // Before anything touches the disk: refuses a start that must not happen (throws).
    void (*check)(const FeatureStart&) = nullptr;
    // Before storage opens: sets the feature's rules and state from its settings.
    void (*configure)(const FeatureStart&) = nullptr;
    // Once storage is open, before serving: what the feature reads or writes there first.
    void (*start)(const FeatureStart&) = nullptr;
    // The feature's tables: the numbered steps that make and change them (server/schema.h), run
    // at start in the list's order.
    SchemaSteps (*schema)() = nullptr;
};

// Every feature, in the order of the list.
std::span<const Feature* const> Features();

// Defines `name::kFeature`, the declaration server/feature_list.h names. It is made at compile
// time, so every feature is complete before any code runs:
// NARVO_DEFINE_FEATURE(tips) = {.name = "tips", .endpoints = kEndpoints};
#define NARVO_DEFINE_FEATURE(name) \
    namespace name {               \
    extern const Feature kFeature; \
    }                              \
    constinit const Feature name::kFeature

}  // namespace narvo::server
