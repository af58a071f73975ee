// narvo-server: the reference game back end. Prints "listening on HOST:PORT" on stdout once the
// port is bound; logs go to stderr.
#include <sodium.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "server/accounts.h"
#include "server/avatar.h"
#include "server/claim_codes.h"
#include "server/database.h"
#include "server/game_clock.h"
#include "server/iap.h"
#include "server/magic_cash.h"
#include "server/missions.h"
#include "server/net_server.h"
#include "server/options.h"
#include "server/rest_api.h"
#include "server/storage_context.h"
#include "server/storage_sqlite.h"
#include "server/tips.h"

namespace asio = boost::asio;
using namespace narvo::server;

namespace {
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

// The published development receipt key lets anyone sign a purchase. It is said loudly on every
// start, and refused on an address other than loopback unless the operator asked for it.
void CheckReceiptKey(const Options& options, const IapPublicKey& key,
                     const asio::ip::tcp::endpoint& at) {
    if (key != *ParseIapPublicKey(kDevelopmentIapPublicKey)) return;
    const bool loopback = at.address().is_loopback();
    if (!loopback && !options.devReceiptKey) {
        throw std::runtime_error(
            "store receipts would be checked with the published development key on " +
            at.address().to_string() +
            ": give the store's key with --iap-public-key HEX (or --dev-receipt-key for a "
            "development server)");
    }
    spdlog::warn("**************************************************************************");
    spdlog::warn("WARNING: store receipts are checked with the published development key.");
    spdlog::warn("Anyone can sign a purchase with it. Give the store's key with");
    spdlog::warn("--iap-public-key HEX before this server takes real players.");
    spdlog::warn("**************************************************************************");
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
    auto iapKey = ParseIapPublicKey(options.iapPublicKey.empty() ? kDevelopmentIapPublicKey
                                                                 : options.iapPublicKey);
    if (!iapKey) throw std::runtime_error("--iap-public-key is not a key");
    CheckReceiptKey(options, *iapKey, at);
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
    InitAvatarCodec();
    std::vector<uint8_t> defaultAvatar = MakeDefaultAvatar();
    if (defaultAvatar.empty()) throw std::runtime_error("default avatar could not be made");
    PasswordHasher hasher(options.weakPasswordHash);
    if (options.weakPasswordHash) spdlog::warn("weak password hashing: for tests only");

    GameSettings settings;
    settings.startEnergy = options.startEnergy;
    settings.startStars = options.startStars;
    settings.startPendingRewards = options.startPendingRewards;
    settings.dailyReward = options.dailyReward;
    settings.energy.intervalSeconds = options.rechargeSeconds;
    if (options.startHammers) settings.startHammer = *options.startHammers;
    const uint64_t seed = options.seed
                              ? *options.seed
                              : (uint64_t(randombytes_random()) << 32) | randombytes_random();

    if (options.claimCodeKeyFile.empty())
        ConfigureClaimCodes(options.dataDir);
    else
        ConfigureClaimCodeKeyFile(options.claimCodeKeyFile);
    ConfigureMagicCash(MagicCashRules{options.firstPotMagicCash, seed});
    ConfigureMissions(MissionRules{.videoMax = options.missionVideoMax,
                                   .bajakMax = options.missionRaidMax,
                                   .spinMax = options.missionSpinMax});
    const auto clock = MakeGameClock(options.clockOffsetSeconds, options.clockOffsetFile);
    Storage storage(
        [&] { return std::make_unique<StorageContext>(database, settings, seed, clock); });
    VersionSettings versions = storage.Call([&](StorageContext& ctx) {
        auto& store = ctx.Store();
        store.SetSettingDefault("minimumVersion", "1.0.0");
        store.SetSettingDefault("latestVersion", "1.0.0");
        if (options.minimumVersion) store.SetSetting("minimumVersion", *options.minimumVersion);
        if (options.latestVersion) store.SetSetting("latestVersion", *options.latestVersion);
        return VersionSettings{store.Setting("minimumVersion").value_or("1.0.0"),
                               store.Setting("latestVersion").value_or("1.0.0")};
    });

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
    RestApi rest(storage, hasher, versions, std::move(defaultAvatar));
    AttemptLimits attempts;
    attempts.perAddress = attempts.perAddressPerMinute = double(options.authAttemptsPerMinute);
    attempts.perNameAndAddress = double(options.loginFailuresPerName);
    attempts.perName = 10.0 * double(options.loginFailuresPerName);
    rest.SetAttemptLimits(attempts);
    if (options.tips) rest.SetTipPictures(MakeTipPictures());
    rest.SetIapSettings(*iapKey, options.iapValidateDelayMs);
    rest.SetChamps(ChampsSettings{options.champsSeconds}, EventSettings{options.eventSeconds},
                   seed);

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
    NetServer server(ioc, shared);
    auto bound = server.Listen(at);
    server.Shared().fallbackHost = hostText + ":" + std::to_string(bound.port());
    server.Start();

    std::printf("listening on %s:%u\n", hostText.c_str(), static_cast<unsigned>(bound.port()));
    std::fflush(stdout);
    spdlog::info("listening on {}:{} (data in {}, {} io threads)", hostText, bound.port(),
                 databaseName.empty() ? MaskDatabaseUrl(database) : options.dataDir, threads);

    asio::signal_set signals(ioc, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
        spdlog::info("stopping");
        server.Stop();
        ioc.stop();
    });

    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
    ioc.run();
    for (auto& t : pool) t.join();
    blocking.join();
    hashing.join();
    avatars.join();
    storage.Stop();
    spdlog::info("stopped");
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
