#include "server/options.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "server/database.h"

namespace narvo::server {

namespace {
template <typename T>
bool ParseNumber(const std::string& text, T& out, T min, T max) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return false;
    out = value;
    return true;
}
// The options that take no value (the switches of ParseOptions); in a configuration file they
// stand alone or take true/false.
constexpr const char* kSwitches[] = {"weak-password-hash", "first-pot-magic-cash", "no-tips",
                                     "no-daily-reward"};

std::string Trim(const std::string& text) {
    const char* space = " \t\r";
    auto begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}
}  // namespace

std::variant<std::vector<std::string>, std::string> ReadConfigFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "cannot read the configuration file " + path;
    std::vector<std::string> args;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        auto where = path + ":" + std::to_string(number) + ": ";
        auto eq = line.find('=');
        std::string key = Trim(line.substr(0, eq));
        bool hasValue = eq != std::string::npos;
        std::string value = hasValue ? Trim(line.substr(eq + 1)) : "";
        bool isSwitch = std::any_of(std::begin(kSwitches), std::end(kSwitches),
                                    [&](const char* s) { return key == s; });
        if (key.empty() || key.front() == '-' || key == "config" || key == "help" ||
            key == "version")
            return where + "not an option: " + key;
        std::vector<std::string> lineArgs;
        if (isSwitch) {
            if (!hasValue || value == "true") {
                lineArgs.push_back("--" + key);
            } else if (value != "false") {
                return where + key + " takes true or false";
            }
        } else {
            if (!hasValue || value.empty()) return where + key + " needs a value";
            lineArgs = {"--" + key, value};
        }
        // Each line on its own first, so a bad one is reported with its place in the file.
        if (auto parsed = ParseOptions(lineArgs); auto* error = std::get_if<std::string>(&parsed))
            return where + *error;
        args.insert(args.end(), lineArgs.begin(), lineArgs.end());
    }
    if (in.bad()) return "cannot read the configuration file " + path;
    return args;
}

const char* UsageText() {
    return "usage: narvo-server [--config FILE] [--listen HOST:PORT] [--data-dir DIR] [--seed N]\n"
           "                    [--threads N] [--start-energy N] [--start-stars N]\n"
           "                    [--recharge-seconds N] [--no-tips] [--no-daily-reward]\n"
           "                    [--champs-seconds N] [--event-seconds N]\n"
           "                    [--minimum-version V] [--latest-version V] [--weak-password-hash]\n"
           "                    [--start-pending-rewards N]\n"
           "                    [--start-hammers N] [--first-pot-magic-cash]\n"
           "                    [--mission-video-max N] [--mission-raid-max N] [--mission-spin-max "
           "N]\n"
           "                    [--iap-public-key HEX] [--dev-receipt-key] "
           "[--iap-validate-delay-ms N]\n"
           "                    [--max-connections N] [--max-connections-per-address N]\n"
           "                    [--reserved-connections N] [--websockets-per-account N]\n"
           "                    [--idle-seconds N]\n"
           "                    [--auth-attempts-per-minute N] [--login-failures-per-name N]\n"
           "                    [--avatar-uploads-per-account N]\n"
           "                    [--clock-offset SECONDS] [--clock-offset-file FILE]\n"
           "                    [--version]\n"
           "  --config FILE         read options from FILE, one \"key = value\" a line (the\n"
           "                        keys are the option names; later options win)\n"
           "  --version             print the version and exit\n"
           "  --listen HOST:PORT    address to serve on (default 127.0.0.1:8088; port 0 picks a "
           "free one)\n"
           "  --data-dir DIR        directory of the database file (default server-data)\n"
           "  --database URL        a PostgreSQL database (postgresql://...) instead of the\n"
           "                        SQLite file in --data-dir (or NARVO_DATABASE_URL)\n"
           "  --claim-code-key-file FILE  key of the secrets at rest (default claim-code.key in\n"
           "                        --data-dir); back ends on one database share one file\n"
           "  --seed N              fixed seed of the game's random source\n"
           "  --threads N           io threads (default: up to 4)\n"
           "  --start-energy N      energy and maximum energy of new players (default 50)\n"
           "  --start-stars N       stars (activityPoin) of new players (default 0)\n"
           "  --no-tips             no tip of the day (the tips answer has an empty address)\n"
           "  --no-daily-reward     no daily login reward (tests whose subject is something else)\n"
           "  --recharge-seconds N  seconds per energy refill of +5 (default 300)\n"
           "  --champs-seconds N    length of a champs period (default 900)\n"
           "  --event-seconds N     length of a prize event (default 604800, a week from Monday)\n"
           "  --clock-offset SECONDS  seconds added to the game's clock (tests; may be negative)\n"
           "  --clock-offset-file FILE  more seconds added: the number in FILE, read at every "
           "look\n"
           "                        (tests move the game's time by writing it)\n"
           "  --minimum-version V   oldest client version that may play (stored; default 1.0.0)\n"
           "  --latest-version V    newest client version (stored; default 1.0.0)\n"
           "  --weak-password-hash  cheapest argon2id cost: tests and benchmarks only\n"
           "  --start-pending-rewards N  extra pending rewards on a player's first fetch "
           "(tests; default 0)\n"
           "  --start-hammers N     hammers of new players (default 1)\n"
           "  --first-pot-magic-cash  the first magic pot opened after start yields magic cash\n"
           "  --mission-video-max N, --mission-raid-max N, --mission-spin-max N\n"
           "                        targets of the daily missions (defaults 3, 5, 20)\n"
           "  --iap-public-key HEX  Ed25519 key of store receipts (default: the development key)\n"
           "  --dev-receipt-key     allow the development receipt key on an address other than "
           "loopback\n"
           "  --iap-validate-delay-ms N  wait before each purchase validation (tests)\n"
           "  --max-connections N   open connections in all (default 4096, below the descriptor "
           "limit)\n"
           "  --max-connections-per-address N  open connections per peer address (default 256;\n"
           "                        fewer as the table fills: half the free places at most)\n"
           "  --reserved-connections N  last places kept for addresses with fewer than 4\n"
           "                        connections (default an eighth of --max-connections)\n"
           "  --websockets-per-account N  signed-in WebSockets of one account; a newer one closes\n"
           "                        the oldest (default 4)\n"
           "  --idle-seconds N      time for a connection to send a whole request header "
           "(default 30;\n"
           "                        a sixth of it in a crowded table)\n"
           "  --auth-attempts-per-minute N     logins and registrations per address, as a burst "
           "and per minute (default 60)\n"
           "  --login-failures-per-name N      failed logins of one user name from one address, "
           "as a burst\n"
           "                        (default 10, two a minute back; ten times as many from all "
           "addresses)\n"
           "  --avatar-uploads-per-account N  avatar uploads of one account at once (default 2)\n";
}

std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& commandLine) {
    Options o;
    std::vector<std::string> args = commandLine;
    bool configRead = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--config") {
            if (configRead) return "--config may be given once";
            if (i + 1 >= args.size() || args[i + 1].empty()) return "--config needs a file";
            auto read = ReadConfigFile(args[i + 1]);
            if (auto* error = std::get_if<std::string>(&read)) return *error;
            auto& fileArgs = std::get<std::vector<std::string>>(read);
            // The file's options take the place of "--config FILE"; `a` is not used after this.
            args.erase(args.begin() + i, args.begin() + i + 2);
            args.insert(args.begin() + i, fileArgs.begin(), fileArgs.end());
            configRead = true;
            --i;
        } else if (a == "--weak-password-hash") {
            o.weakPasswordHash = true;
        } else if (a == "--dev-receipt-key") {
            o.devReceiptKey = true;
        } else if (a == "--listen") {
            auto v = value();
            if (!v) return "--listen needs HOST:PORT";
            auto colon = v->rfind(':');
            if (colon == std::string::npos || colon == 0) return "--listen needs HOST:PORT";
            o.host = v->substr(0, colon);
            if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') {
                o.host = o.host.substr(1, o.host.size() - 2);
            }
            if (!ParseNumber<uint16_t>(v->substr(colon + 1), o.port, 0, 65535))
                return "bad port in --listen";
        } else if (a == "--data-dir") {
            auto v = value();
            if (!v || v->empty()) return "--data-dir needs a directory";
            o.dataDir = *v;
        } else if (a == "--database") {
            auto v = value();
            if (!v || !IsDatabaseUrl(*v)) return "--database needs a postgresql:// URL";
            o.database = *v;
        } else if (a == "--claim-code-key-file") {
            auto v = value();
            if (!v || v->empty()) return "--claim-code-key-file needs a file";
            o.claimCodeKeyFile = *v;
        } else if (a == "--seed") {
            auto v = value();
            uint64_t seed = 0;
            if (!v || !ParseNumber<uint64_t>(*v, seed, 0, UINT64_MAX))
                return "--seed needs a number";
            o.seed = seed;
        } else if (a == "--threads") {
            auto v = value();
            if (!v || !ParseNumber<int>(*v, o.threads, 1, 64)) return "--threads needs 1 to 64";
        } else if (a == "--start-energy") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.startEnergy, 0, 1'000'000'000))
                return "--start-energy needs a number";
        } else if (a == "--start-stars") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.startStars, 0, 2'000'000'000))
                return "--start-stars needs a number";
        } else if (a == "--start-pending-rewards") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.startPendingRewards, 0, 20))
                return "--start-pending-rewards needs 0 to 20";
        } else if (a == "--start-hammers") {
            auto v = value();
            int64_t hammers = 0;
            if (!v || !ParseNumber<int64_t>(*v, hammers, 0, 1'000'000))
                return "--start-hammers needs a number";
            o.startHammers = hammers;
        } else if (a == "--first-pot-magic-cash") {
            o.firstPotMagicCash = true;
        } else if (a == "--mission-video-max" || a == "--mission-raid-max" ||
                   a == "--mission-spin-max") {
            int64_t& target = a == "--mission-video-max"  ? o.missionVideoMax
                              : a == "--mission-raid-max" ? o.missionRaidMax
                                                          : o.missionSpinMax;
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, target, 1, 1'000'000))
                return a + " needs 1 to 1000000";
        } else if (a == "--no-tips") {
            o.tips = false;
        } else if (a == "--no-daily-reward") {
            o.dailyReward = false;
        } else if (a == "--recharge-seconds") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.rechargeSeconds, 1, 86400))
                return "--recharge-seconds needs 1 to 86400";
        } else if (a == "--champs-seconds") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.champsSeconds, 1, 7 * 86400))
                return "--champs-seconds needs 1 to 604800";
        } else if (a == "--clock-offset") {
            auto v = value();
            constexpr int64_t kCentury = int64_t(100) * 366 * 86400;
            if (!v || !ParseNumber<int64_t>(*v, o.clockOffsetSeconds, -kCentury, kCentury))
                return "--clock-offset needs seconds within a century";
        } else if (a == "--clock-offset-file") {
            auto v = value();
            if (!v || v->empty()) return "--clock-offset-file needs a file";
            o.clockOffsetFile = *v;
        } else if (a == "--event-seconds") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.eventSeconds, 1, 28 * 86400))
                return "--event-seconds needs 1 to 2419200";
        } else if (a == "--minimum-version") {
            auto v = value();
            if (!v || v->empty()) return "--minimum-version needs a version";
            o.minimumVersion = *v;
        } else if (a == "--iap-public-key") {
            auto v = value();
            if (!v || v->size() != 64) return "--iap-public-key needs 64 hex digits";
            o.iapPublicKey = *v;
        } else if (a == "--iap-validate-delay-ms") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.iapValidateDelayMs, 0, 600'000))
                return "--iap-validate-delay-ms needs 0 to 600000";
        } else if (a == "--latest-version") {
            auto v = value();
            if (!v || v->empty()) return "--latest-version needs a version";
            o.latestVersion = *v;
        } else if (a == "--max-connections") {
            auto v = value();
            if (!v || !ParseNumber<size_t>(*v, o.maxConnections, 1, 1'000'000))
                return "--max-connections needs 1 to 1000000";
        } else if (a == "--max-connections-per-address") {
            auto v = value();
            if (!v || !ParseNumber<size_t>(*v, o.maxConnectionsPerAddress, 1, 1'000'000))
                return "--max-connections-per-address needs 1 to 1000000";
        } else if (a == "--avatar-uploads-per-account") {
            auto v = value();
            if (!v || !ParseNumber<size_t>(*v, o.avatarUploadsPerAccount, 1, 1000))
                return "--avatar-uploads-per-account needs 1 to 1000";
        } else if (a == "--login-failures-per-name") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.loginFailuresPerName, 1, 1'000'000))
                return "--login-failures-per-name needs 1 to 1000000";
        } else if (a == "--reserved-connections") {
            auto v = value();
            size_t reserved = 0;
            if (!v || !ParseNumber<size_t>(*v, reserved, 0, 1'000'000))
                return "--reserved-connections needs 0 to 1000000";
            o.reservedConnections = reserved;
        } else if (a == "--websockets-per-account") {
            auto v = value();
            if (!v || !ParseNumber<size_t>(*v, o.websocketsPerAccount, 1, 1000))
                return "--websockets-per-account needs 1 to 1000";
        } else if (a == "--idle-seconds") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.idleSeconds, 1, 3600))
                return "--idle-seconds needs 1 to 3600";
        } else if (a == "--auth-attempts-per-minute") {
            auto v = value();
            if (!v || !ParseNumber<int64_t>(*v, o.authAttemptsPerMinute, 1, 1'000'000'000))
                return "--auth-attempts-per-minute needs a number";
        } else {
            return "unknown argument: " + a;
        }
    }
    return o;
}

}  // namespace narvo::server
