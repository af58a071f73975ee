// narvo-server: the reference game back end. Prints "listening on HOST:PORT" on stdout once the
// port is bound; logs go to stderr.
#include <sodium.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "server/accounts.h"
#include "server/claim_codes.h"
#include "server/database.h"
#include "server/feature.h"
#include "server/game_clock.h"
#include "server/net_server.h"
#include "server/options.h"
#include "server/push_router.h"
#include "server/rest_api.h"
#include "server/storage_context.h"
#include "server/storage_sqlite.h"

namespace asio = boost::asio;
using namespace narvo::server;
using Clock = std::chrono::steady_clock;

namespace {
// Measured on one machine (server/SCALING.md): 4 give one process about 4.5 times the spins of
// one connection, and four processes 16 connections in all, about what the database there takes
// before more of them cost more than they add.
constexpr int kDefaultStorageConnections = 4;

// Lifts the soft descriptor limit to the hard one, since each connection holds a descriptor. A
// failure is ignored and the server runs with the limit it has.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Connections the descriptor limit allows, keeping some for the database and the process.
size_t FileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return limit.rlim_cur > 128 ? size_t(limit.rlim_cur - 64) : size_t(64);
}

asio::ip::tcp::endpoint ResolveListen(const Options& options) {
    asio::io_context lookup;
    asio::ip::tcp::resolver resolver(lookup);
    auto results = resolver.resolve(
        options.host, std::to_string(options.port),
        asio::ip::resolver_base::passive | asio::ip::resolver_base::numeric_service);
    if (results.empty()) throw std::runtime_error("cannot resolve listen address");
    return results.begin()->endpoint();
}

int Run(const Options& options) {
    // Before anything touches the disk: a refused start leaves nothing behind.
    const asio::ip::tcp::endpoint at = ResolveListen(options);
    FeatureStart start{.options = options,
                       .loopback = at.address().is_loopback(),
                       .listenAddress = at.address().to_string()};
    for (const Feature* feature : Features())
        if (feature->check) feature->check(start);
    RaiseFileLimit();
    // A directory of our own making is private; an existing one is left as it is.
    if (std::filesystem::create_directories(options.dataDir)) {
        std::filesystem::permissions(options.dataDir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    // The PostgreSQL database given, or else the one SQLite file in the data directory.
    std::string database = options.database;
    if (const char* url = std::getenv("NARVO_DATABASE_URL"); database.empty() && url && *url) {
        if (!IsDatabaseUrl(url))
            throw std::runtime_error("NARVO_DATABASE_URL is not a postgresql:// URL");
        database = url;
    }
    const std::string databaseName =
        database.empty() ? SqliteFileIn(options.dataDir).string() : std::string();
    if (database.empty()) database = databaseName;

    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    const AccountSettings accounts = options.features.Read<AccountSettings>();
    PasswordHasher hasher(accounts.weakPasswordHash);
    if (accounts.weakPasswordHash) spdlog::warn("weak password hashing: for tests only");

    const GameSettings settings = options.features.Read<GameSettings>();
    start.seed = options.seed ? *options.seed
                              : (uint64_t(randombytes_random()) << 32) | randombytes_random();

    if (options.claimCodeKeyFile.empty())
        ConfigureClaimCodes(options.dataDir);
    else
        ConfigureClaimCodeKeyFile(options.claimCodeKeyFile);
    for (const Feature* feature : Features())
        if (feature->configure) feature->configure(start);
    const auto clock = MakeGameClock(options.clockOffsetSeconds, options.clockOffsetFile);
    // On PostgreSQL a few connections, each with its storage thread, so that one batch's commit
    // does not hold up every other player's; an SQLite file takes one writer at a time.
    const int connections = !databaseName.empty()            ? 1
                            : options.storageConnections > 0 ? options.storageConnections
                                                             : kDefaultStorageConnections;
    uint64_t contexts = 0;
    Storage storage(
        [&] {
            // The first worker's game draws from the seed itself, the others from their own.
            const uint64_t seed = start.seed ^ (contexts++ * 0x9E3779B97F4A7C15ull);
            return std::make_unique<StorageContext>(database, settings, seed, clock);
        },
        connections);
    start.storage = &storage;
    for (const Feature* feature : Features())
        if (feature->start) feature->start(start);

    const int threads =
        options.threads > 0
            ? options.threads
            : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    asio::io_context ioc(threads);
    asio::thread_pool blocking(2);
    // Password hashing apart from the other requests, so a flood of logins slows only logins.
    asio::thread_pool hashing(2);
    // Avatar pictures apart as well: decoding a large one takes a while.
    asio::thread_pool avatars(2);
    RestApi rest(storage, hasher);
    AttemptLimits attempts;
    attempts.perAddress = attempts.perAddressPerMinute = double(accounts.attemptsPerMinute);
    attempts.perNameAndAddress = double(accounts.loginFailuresPerName);
    attempts.perName = 10.0 * double(accounts.loginFailuresPerName);
    rest.SetAttemptLimits(attempts);

    std::string hostText =
        at.address().is_v6() ? "[" + at.address().to_string() + "]" : at.address().to_string();

    NetShared shared{storage, rest, blocking, ""};
    shared.hashing = &hashing;
    shared.avatars = &avatars;
    shared.avatarUploadsPerAccount = options.avatarUploadsPerAccount;
    shared.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    shared.maxConnections = std::min(options.maxConnections, FileLimit());
    shared.reservedConnections = std::min(
        options.reservedConnections.value_or(shared.maxConnections / 8), shared.maxConnections);
    shared.websocketsPerAccount = options.websocketsPerAccount;
    shared.idleSeconds = static_cast<int>(options.idleSeconds);
    shared.proxyProtocolFrom = options.proxyProtocolFrom;
    if (!options.proxyProtocolFrom.empty()) {
        std::string from;
        for (const auto& a : options.proxyProtocolFrom) from += (from.empty() ? "" : ", ") + a;
        spdlog::info("client addresses from the PROXY header of connections from {}", from);
    }
    NetServer server(ioc, shared);
    auto bound = server.Listen(at);
    server.Shared().fallbackHost = hostText + ":" + std::to_string(bound.port());
    server.Start();
    // Pushes to players: to this process's sockets, and through the database to the others'.
    const std::shared_ptr<LiveSockets> sockets = server.Shared().sockets;
    PushRouter pushes(
        *sockets, databaseName.empty() ? database : std::string(),
        [&storage, sockets](int64_t player, const std::string& kind) {
            storage.Post(player, [player, kind, sockets](StorageContext& ctx) {
                auto frames = std::make_shared<std::vector<Frame>>(PushFrames(ctx, player, kind));
                return Storage::Completion([player, frames, sockets] {
                    for (auto& f : *frames)
                        sockets->Push(player, std::make_shared<const Frame>(std::move(f)));
                });
            });
        });
    sockets->SetWatcher(
        [&pushes](int64_t player, bool connected) { pushes.Watch(player, connected); });
    server.Shared().push = [&pushes](const std::vector<PlayerPush>& list) { pushes.Send(list); };
    pushes.Start();

    std::printf("listening on %s:%u\n", hostText.c_str(), static_cast<unsigned>(bound.port()));
    std::fflush(stdout);
    spdlog::info("listening on {}:{} (data in {}, {} io threads, {} storage connections)", hostText,
                 bound.port(), databaseName.empty() ? MaskDatabaseUrl(database) : options.dataDir,
                 threads, storage.Size());

    // A stop drains: /healthz answers 503 and the WebSockets close with 1001 (going away) so
    // that their players reconnect through the balancer to another process; after
    // --drain-seconds the port closes, the last sockets get a few seconds to finish, and the
    // storage thread commits what is queued before the exit. A second signal stops at once.
    asio::signal_set signals(ioc, SIGINT, SIGTERM);
    asio::steady_timer drainTimer(ioc);
    const auto drainEnd = std::make_shared<Clock::time_point>();
    std::function<void()> waitForSockets = [&] {
        if (server.OpenWebsockets() == 0 || Clock::now() >= *drainEnd) {
            if (server.OpenWebsockets() > 0)
                spdlog::warn("stopping with {} WebSockets still open", server.OpenWebsockets());
            ioc.stop();
            return;
        }
        drainTimer.expires_after(std::chrono::milliseconds(20));
        drainTimer.async_wait([&](const boost::system::error_code& ec) {
            if (!ec) waitForSockets();
        });
    };
    signals.async_wait([&](const boost::system::error_code& ec, int) {
        if (ec) return;
        spdlog::info("stopping: draining {} WebSockets", server.OpenWebsockets());
        server.BeginDrain();
        signals.async_wait([&](const boost::system::error_code& again, int) {
            if (again) return;
            spdlog::info("stopping now");
            ioc.stop();
        });
        drainTimer.expires_after(std::chrono::seconds(options.drainSeconds));
        drainTimer.async_wait([&](const boost::system::error_code& timer) {
            if (timer) return;
            server.Stop();
            *drainEnd = Clock::now() + std::chrono::seconds(5);
            waitForSockets();
        });
    });

    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
    ioc.run();
    for (auto& t : pool) t.join();
    blocking.join();
    hashing.join();
    avatars.join();
    pushes.Stop();
    storage.Stop();
    // The sockets still held by the io context's handlers go after the router: they no longer
    // tell it anything.
    sockets->SetWatcher(nullptr);
    server.Shared().push = nullptr;
    spdlog::info(
        "stopped ({} storage batches, {} jobs rerun after a deadlock or conflict, {} early "
        "commits)",
        storage.BatchCount(), storage.RetryCount(), storage.EarlyCommitCount());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    auto parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "narvo-server: " << *error << "\n" << UsageText();
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    if (options.version) {
        std::cout << "narvo-server " << NARVO_SERVER_VERSION << "\n";
        return 0;
    }
    auto logger = spdlog::stderr_color_mt("narvo-server");
    spdlog::set_default_logger(logger);
    spdlog::set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    try {
        return Run(options);
    } catch (const std::exception& e) {
        spdlog::error("narvo-server cannot start: {}", e.what());
        return 1;
    }
}
