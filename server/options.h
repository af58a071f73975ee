#pragma once
// Command line of narvo-server. The options of the server itself are here; each feature declares
// its own (server/feature.h), parsed into its settings in `Options::features`.
#include <any>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

namespace narvo::server {

// The features' settings, one value of each settings type, default-made when first asked for.
class FeatureSettings {
public:
    template <typename T>
    T& Get() {
        auto& slot = slots_[std::type_index(typeid(T))];
        if (!slot.has_value()) slot = T{};
        return std::any_cast<T&>(slot);
    }
    template <typename T>
    T Read() const {
        auto it = slots_.find(std::type_index(typeid(T)));
        return it == slots_.end() ? T{} : std::any_cast<const T&>(it->second);
    }

private:
    std::map<std::type_index, std::any> slots_;
};

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 8088;
    std::string dataDir = "server-data";
    // A PostgreSQL URL; empty: the SQLite file in dataDir (or NARVO_DATABASE_URL when set).
    std::string database;
    // The key of secrets at rest; empty: "claim-code.key" in dataDir.
    std::string claimCodeKeyFile;
    std::optional<uint64_t> seed;
    int threads = 0;                 // 0: chosen from the machine
    int storageConnections = 0;      // 0: chosen by the database engine
    int64_t clockOffsetSeconds = 0;  // added to the system clock
    std::string clockOffsetFile;     // more seconds to add, read from this file when it changes
    size_t maxConnectionsPerAddress = 256;
    size_t maxConnections = 4096;
    std::optional<size_t> reservedConnections;  // default: an eighth of maxConnections
    size_t websocketsPerAccount = 4;
    int64_t idleSeconds = 30;
    size_t avatarUploadsPerAccount = 2;  // at once
    // After SIGTERM: seconds of answering /healthz 503 (and refusing new WebSockets) before the
    // listener closes, so a load balancer in front sees the drain.
    int64_t drainSeconds = 0;
    // Peers (load balancers) whose connections begin with a PROXY protocol header naming the
    // client; empty: nobody's header is read.
    std::vector<std::string> proxyProtocolFrom;
    bool help = false;
    bool version = false;
    FeatureSettings features;
};

// Reads a whole decimal number within [min, max] into `out`; false (and `out` unchanged) for
// anything else.
template <typename T>
bool ParseNumber(const std::string& text, T& out, T min, T max) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return false;
    out = value;
    return true;
}

// The options, or the error text for a bad command line. "--config FILE" reads FILE in its
// place: one option a line, written "key = value" with the option's name as the key ("listen =
// 127.0.0.1:8088"); a switch stands alone or takes "true" or "false"; "#" starts a comment. A
// later option overrides an earlier one, so the command line after --config wins over the file.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args);
// The usage text, made from the server's and every feature's option declarations.
const char* UsageText();
// The arguments a configuration file stands for, or why it cannot be read.
std::variant<std::vector<std::string>, std::string> ReadConfigFile(const std::string& path);

}  // namespace narvo::server
