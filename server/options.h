#pragma once
// Command line of narvo-server.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace narvo::server {

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 8088;
    std::string dataDir = "server-data";
    // A PostgreSQL URL; empty: the SQLite file in dataDir (or NARVO_DATABASE_URL when set).
    std::string database;
    // The key of secrets at rest; empty: "claim-code.key" in dataDir.
    std::string claimCodeKeyFile;
    std::optional<uint64_t> seed;
    int threads = 0;  // 0: chosen from the machine
    int64_t startEnergy = 50;
    int64_t startStars = 0;
    int64_t startPendingRewards = 0;
    bool tips = true;
    bool dailyReward = true;
    int64_t rechargeSeconds = 300;
    int64_t champsSeconds = 900;
    int64_t eventSeconds = 7 * 86400;
    int64_t clockOffsetSeconds = 0;  // added to the system clock
    std::string clockOffsetFile;     // more seconds to add, read from this file when it changes
    bool weakPasswordHash = false;
    std::optional<std::string> minimumVersion;
    std::optional<std::string> latestVersion;
    // Magic cash and missions.
    std::optional<int64_t> startHammers;
    bool firstPotMagicCash = false;
    int64_t missionVideoMax = 3;
    int64_t missionRaidMax = 5;
    int64_t missionSpinMax = 20;
    std::string iapPublicKey;  // 64 hex digits; empty: the development key
    // The development receipt key on an address other than loopback: refused unless given.
    bool devReceiptKey = false;
    int64_t iapValidateDelayMs = 0;
    size_t maxConnectionsPerAddress = 256;
    size_t maxConnections = 4096;
    std::optional<size_t> reservedConnections;  // default: an eighth of maxConnections
    size_t websocketsPerAccount = 4;
    int64_t idleSeconds = 30;
    int64_t authAttemptsPerMinute = 60;
    int64_t loginFailuresPerName = 10;
    size_t avatarUploadsPerAccount =
        2;  // at once  // per name and address; ten times that per name
    bool help = false;
    bool version = false;
};

// The options, or the error text for a bad command line. "--config FILE" reads FILE in its
// place: one option a line, written "key = value" with the option's name as the key ("listen =
// 127.0.0.1:8088"); a switch stands alone or takes "true" or "false"; "#" starts a comment. A
// later option overrides an earlier one, so the command line after --config wins over the file.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args);
const char* UsageText();
// The arguments a configuration file stands for, or why it cannot be read.
std::variant<std::vector<std::string>, std::string> ReadConfigFile(const std::string& path);

}  // namespace narvo::server
