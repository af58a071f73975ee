/*
 * Turns the configuration text into a MainConfig or a one-line error. LoadMainConfig reads the
 * file and hands its text to ParseMainConfig, which checks the required keys, then the optional CA
 * file, then sets aside unknown keys, and last reads the liveness numbers. The first problem ends
 * the parse, and the config is handed over only after every check has passed, so a caller sees
 * either a complete configuration or an error.
 */
#include "shell/main_config.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace Trelvani {
namespace {

using nlohmann::json;

// Writes `out` only on success; on failure `error` names the key, with different wording for a
// missing key and a wrong type. No conversion takes place, so 1 or "true" is refused.
bool ReadBool(const json& root, const char* key, bool& out, std::string& error) {
    auto it = root.find(key);
    if (it == root.end()) {
        error = std::string("missing key \"") + key + "\"";
        return false;
    }
    if (!it->is_boolean()) {
        error = std::string("key \"") + key + "\" must be true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool ReadText(const json& root, const char* key, std::string& out, std::string& error) {
    auto it = root.find(key);
    if (it == root.end()) {
        error = std::string("missing key \"") + key + "\"";
        return false;
    }
    if (!it->is_string()) {
        error = std::string("key \"") + key + "\" must be a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

MainConfigLoadResult ParseMainConfig(std::string_view jsonText) {
    MainConfigLoadResult result;
    // With exceptions off, malformed text, an empty one included, comes back as a discarded value,
    // which has to be tested before any other use.
    json root = json::parse(jsonText.begin(), jsonText.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        result.error = "not valid JSON";
        return result;
    }
    // Without this test an array at the top level would be reported misleadingly as a missing key.
    if (!root.is_object()) {
        result.error = "the top level must be a JSON object";
        return result;
    }
    MainConfig c;
    std::string& e = result.error;
    // The || chain stops at the first failure, so the error names the first bad key in this order,
    // not in the file's order.
    if (!ReadBool(root, "_isDevelopment", c._isDevelopment, e) ||
        !ReadText(root, "_developmentUrl", c._developmentUrl, e) ||
        !ReadText(root, "_productionUrl", c._productionUrl, e) ||
        !ReadText(root, "_developmentWSUrl", c._developmentWSUrl, e) ||
        !ReadText(root, "_productionWSUrl", c._productionWSUrl, e) ||
        !ReadBool(root, "_startAsServer", c._startAsServer, e) ||
        !ReadBool(root, "_startAsClient", c._startAsClient, e) ||
        !ReadText(root, "avatarBaseUrl", c.avatarBaseUrl, e) ||
        !ReadText(root, "instagramUrl", c.instagramUrl, e) ||
        !ReadText(root, "whatsAppUrl", c.whatsAppUrl, e) ||
        !ReadText(root, "storeUrl", c.storeUrl, e)) {
        return result;
    }
    // An explicit null counts as absent and leaves the optional empty.
    if (auto it = root.find("caFile"); it != root.end() && !it->is_null()) {
        if (!it->is_string()) {
            e = "key \"caFile\" must be a text or null";
            return result;
        }
        c.caFile = it->get<std::string>();
    }
    // Keys that have a field of their own. A key read by this function must be listed here too, or
    // it also lands in otherKeys; a feature that declares a listed key through ConfigText gets its
    // fallback.
    static constexpr std::string_view kKnown[] = {"_isDevelopment",
                                                  "_developmentUrl",
                                                  "_productionUrl",
                                                  "_developmentWSUrl",
                                                  "_productionWSUrl",
                                                  "_startAsServer",
                                                  "_startAsClient",
                                                  "avatarBaseUrl",
                                                  "instagramUrl",
                                                  "whatsAppUrl",
                                                  "storeUrl",
                                                  "caFile",
                                                  "websocketPingSeconds",
                                                  "websocketPongTimeoutSeconds"};
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (std::find(std::begin(kKnown), std::end(kKnown), it.key()) != std::end(kKnown)) continue;
        // A value that is not a text is kept as an empty optional rather than dropped, so that
        // ConfigText can warn about it.
        c.otherKeys.emplace(it.key(),
                            it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt);
    }
    for (auto [key, out] :
         {std::pair{"websocketPingSeconds", &c.websocketPingSeconds},
          std::pair{"websocketPongTimeoutSeconds", &c.websocketPongTimeoutSeconds}}) {
        auto it = root.find(key);
        if (it == root.end()) continue;
        // The type test comes first because get<double> throws on a text. Whole numbers pass as
        // well: 15 is accepted, 0 and 3601 are refused. An absent key has already been skipped and
        // keeps the field's default.
        if (!it->is_number() || !(it->get<double>() >= 0.05 && it->get<double>() <= 3600)) {
            e = std::string("key \"") + key + "\" must be a number of seconds from 0.05 to 3600";
            return result;
        }
        *out = it->get<double>();
    }
    result.config = std::move(c);
    return result;
}

MainConfigLoadResult LoadMainConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MainConfigLoadResult result;
        result.error = "cannot read configuration file " + path;
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    MainConfigLoadResult result = ParseMainConfig(text.str());
    // Puts the path in front of the parser's reason, as in "configuration file x.json: not valid
    // JSON".
    if (!result.config) result.error = "configuration file " + path + ": " + result.error;
    return result;
}

}  // namespace Trelvani
