#pragma once
// The deployment configuration: development or production addresses of the back end, plus the
// other deployment settings (avatar store, social links, store page, an extra CA for test
// servers). One instance per process; every component that needs an address reads it.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Trelvani {

class MainConfig {
public:
    bool IsDevelopment() const { return _isDevelopment; }
    // REST base address, written without a trailing slash: callers append a path beginning "/".
    const std::string& BaseUrl() const { return _isDevelopment ? _developmentUrl : _productionUrl; }
    const std::string& WSUrl() const {
        return _isDevelopment ? _developmentWSUrl : _productionWSUrl;
    }
    bool StartAsServer() const { return _startAsServer; }
    bool StartAsClient() const { return _startAsClient; }

    const std::string& AvatarBaseUrl() const { return avatarBaseUrl; }
    const std::string& InstagramUrl() const { return instagramUrl; }
    const std::string& WhatsAppUrl() const { return whatsAppUrl; }
    const std::string& StoreUrl() const { return storeUrl; }
    // An extra certificate authority file for test servers; absent in normal deployments.
    const std::optional<std::string>& CaFile() const { return caFile; }
    // The game connection's liveness: seconds of silence before it is pinged, and seconds a
    // ping may go unanswered before the connection counts as cut (optional keys
    // "websocketPingSeconds" and "websocketPongTimeoutSeconds"; 15 and 10 when absent).
    double WebsocketPingSeconds() const { return websocketPingSeconds; }
    double WebsocketPongTimeoutSeconds() const { return websocketPongTimeoutSeconds; }
    // Any other top-level key of the file, as a feature declares it (shell/config_text.h): its
    // text, an empty optional when the key holds another type, null when the file has no such
    // key.
    const std::optional<std::string>* OtherKey(std::string_view key) const {
        auto it = otherKeys.find(key);
        return it == otherKeys.end() ? nullptr : &it->second;
    }

    // Fields as the configuration file names them; set by the loader, read by code.
    bool _isDevelopment = false;
    std::string _developmentUrl;
    std::string _productionUrl;
    std::string _developmentWSUrl;
    std::string _productionWSUrl;
    bool _startAsServer = false;
    bool _startAsClient = false;
    std::string avatarBaseUrl;
    std::string instagramUrl;
    std::string whatsAppUrl;
    std::string storeUrl;
    std::optional<std::string> caFile;
    double websocketPingSeconds = 15;
    double websocketPongTimeoutSeconds = 10;
    std::map<std::string, std::optional<std::string>, std::less<>> otherKeys;
};

struct MainConfigLoadResult {
    std::optional<MainConfig> config;  // set on success
    std::string error;                 // a one-line reason when `config` is absent
};

// Parses a configuration text. Every key above except "caFile" and the two liveness keys is
// required and must have its type (booleans for the flags, texts for the addresses; "caFile" is a
// text or null, the liveness keys numbers from 0.05 to 3600). Other keys are kept for the features
// that declare them (OtherKey). Never throws.
MainConfigLoadResult ParseMainConfig(std::string_view jsonText);

// Reads and parses the file at `path`; a missing or unreadable file is an error too.
MainConfigLoadResult LoadMainConfig(const std::string& path);

}  // namespace Trelvani
