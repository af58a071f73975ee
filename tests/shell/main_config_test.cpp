/*
 * Feeds configuration texts and files to ParseMainConfig and LoadMainConfig and checks the result,
 * which holds either a config or an error text. Most cases start from FullConfig, change one or
 * two keys, dump the object to text and parse it, so a failure points at the changed key.
 * ConfigText is covered as well: it reads keys that MainConfig does not know from a parsed config.
 * The file cases use a temporary directory and the configurations in the source tree.
 */
#include "shell/main_config.h"
#include "shell/config_text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>
#include "tests/support/temp_dir.h"

namespace Trelvani {
namespace {

// A valid configuration with every required key, a null caFile and one unknown key, which parsing
// must tolerate. Each call returns a new object, so a test may change its copy freely. The
// liveness intervals are left out on purpose for the test of their defaults; adding them here
// would defeat it.
nlohmann::json FullConfig() {
    return nlohmann::json::parse(R"({
      "_isDevelopment": true,
      "_developmentUrl": "http://127.0.0.1:8088", "_productionUrl": "https://api.example",
      "_developmentWSUrl": "ws://127.0.0.1:8088/ws", "_productionWSUrl": "wss://api.example/ws",
      "_startAsServer": false, "_startAsClient": true,
      "avatarBaseUrl": "http://127.0.0.1:8088/avatars/", "instagramUrl": "https://i.example/",
      "whatsAppUrl": "https://wa.example/", "storeUrl": "https://store.example/", "caFile": null,
      "someFutureKey": 5 })");
}

TEST(MainConfigTest, DevelopmentFlagPicksTheAddressPair) {
    auto dev = ParseMainConfig(FullConfig().dump());
    ASSERT_TRUE(dev.config) << dev.error;
    EXPECT_TRUE(dev.config->IsDevelopment());
    EXPECT_EQ(dev.config->BaseUrl(), "http://127.0.0.1:8088");
    EXPECT_EQ(dev.config->WSUrl(), "ws://127.0.0.1:8088/ws");
    EXPECT_FALSE(dev.config->StartAsServer());
    EXPECT_TRUE(dev.config->StartAsClient());
    EXPECT_EQ(dev.config->StoreUrl(), "https://store.example/");
    // A null caFile reads as not set, the same as leaving the key out.
    EXPECT_FALSE(dev.config->CaFile());

    auto j = FullConfig();
    // Both address pairs are in the text all along; flipping this one flag must switch the REST
    // and the WebSocket address together.
    j["_isDevelopment"] = false;
    j["caFile"] = "certs/test-ca.pem";
    auto prod = ParseMainConfig(j.dump());
    ASSERT_TRUE(prod.config) << prod.error;
    EXPECT_EQ(prod.config->BaseUrl(), "https://api.example");
    EXPECT_EQ(prod.config->WSUrl(), "wss://api.example/ws");
    EXPECT_EQ(prod.config->CaFile().value_or(""), "certs/test-ca.pem");
}

TEST(MainConfigTest, EveryRequiredKeyIsRequired) {
    for (const char* key :
         {"_isDevelopment", "_developmentUrl", "_productionUrl", "_developmentWSUrl",
          "_productionWSUrl", "_startAsServer", "_startAsClient", "avatarBaseUrl", "instagramUrl",
          "whatsAppUrl", "storeUrl"}) {
        // A fresh copy for each key, so exactly one is missing at a time and the error can be
        // matched to it.
        auto j = FullConfig();
        j.erase(key);
        auto r = ParseMainConfig(j.dump());
        EXPECT_FALSE(r.config) << key;
        EXPECT_NE(r.error.find(key), std::string::npos) << r.error;
    }
    auto j = FullConfig();
    j.erase("caFile");
    EXPECT_TRUE(ParseMainConfig(j.dump()).config) << "caFile is optional";
}

TEST(MainConfigTest, MalformedTextsAreErrors) {
    // These three are well-formed objects in which a single value has the wrong type: text for a
    // flag, a number for an address, and a number for caFile, which may be absent or null but not
    // this.
    auto wrongType = FullConfig();
    wrongType["_isDevelopment"] = "yes";
    auto urlNumber = FullConfig();
    urlNumber["_developmentUrl"] = 8088;
    auto caNumber = FullConfig();
    caNumber["caFile"] = 1;
    // The list mixes texts that are not JSON, JSON that is not an object (an array, null), a valid
    // dump cut off after 40 characters and the wrong types above. All must come back as an error
    // with a message, not as an exception.
    for (const std::string& text :
         {std::string(), std::string("{"), std::string("[1,2]"), std::string("<html></html>"),
          std::string("null"), FullConfig().dump().substr(0, 40), wrongType.dump(),
          urlNumber.dump(), caNumber.dump()}) {
        auto r = ParseMainConfig(text);
        EXPECT_FALSE(r.config) << text;
        EXPECT_FALSE(r.error.empty()) << text;
    }
}

// A key a feature declares for itself: its text, else the fallback (a key of another type too).
TEST(MainConfigTest, FeatureDeclaredKeysReadTheirTextOrTheFallback) {
    const ConfigText setting{"featureUrl", "https://fallback.example/"};
    struct Case {
        const char* name;
        // nullopt leaves the key out of the text, while nullptr writes a JSON null. Both must give
        // the fallback, but they take different paths through the parser.
        std::optional<nlohmann::json> value;
        std::string read;
    } cases[] = {{"a text", "https://feature.example/", "https://feature.example/"},
                 {"an empty text", "", ""},
                 {"absent", std::nullopt, "https://fallback.example/"},
                 {"a number", 5, "https://fallback.example/"},
                 {"null", nullptr, "https://fallback.example/"}};
    for (const Case& c : cases) {
        auto j = FullConfig();
        if (c.value) j["featureUrl"] = *c.value;
        auto r = ParseMainConfig(j.dump());
        ASSERT_TRUE(r.config) << c.name << ": " << r.error;
        // An empty text counts as a value: it is returned as it is and does not fall back.
        EXPECT_EQ(setting.Read(&*r.config), c.read) << c.name;
    }
    // A null config is allowed and gives the fallback, so a feature can read its setting before
    // any configuration is there.
    EXPECT_EQ(setting.Read(nullptr), "https://fallback.example/");
    // The keys MainConfig knows are not offered as feature keys.
    auto r = ParseMainConfig(FullConfig().dump());
    ASSERT_TRUE(r.config);
    const ConfigText known{"storeUrl", "none"};
    EXPECT_EQ(known.Read(&*r.config), "none");
}

TEST(MainConfigTest, LoadsFilesAndNamesAMissingOne) {
    const narvo::test::TempDir tmp("narvo-shell-config-");
    const std::filesystem::path dir = tmp.Path();
    ASSERT_FALSE(dir.empty());
    auto path = (dir / "c.json").string();
    { std::ofstream(path) << FullConfig().dump(); }
    // The stream above is a temporary, closed at the end of its statement, so the file is complete
    // before it is read here.
    auto ok = LoadMainConfig(path);
    EXPECT_TRUE(ok.config) << ok.error;

    auto missing = LoadMainConfig((dir / "absent.json").string());
    EXPECT_FALSE(missing.config);
    EXPECT_NE(missing.error.find("absent.json"), std::string::npos);

    // A path that exists but is a directory must also give no config.
    auto directory = LoadMainConfig(dir.string());
    EXPECT_FALSE(directory.config);
}

TEST(MainConfigTest, ShippedConfigurationsLoad) {
    for (const char* name : {"development.json", "production.json"}) {
        auto r = LoadMainConfig(std::string(NARVO_SOURCE_DIR) + "/config/" + name);
        ASSERT_TRUE(r.config) << r.error;
        // back() needs a non-empty address, so a shipped file with an empty base address would
        // break this check rather than fail it neatly.
        EXPECT_EQ(r.config->BaseUrl().back() == '/', false)
            << "base addresses have no trailing slash";
    }
    EXPECT_TRUE(LoadMainConfig(std::string(NARVO_SOURCE_DIR) + "/config/development.json")
                    .config->IsDevelopment());
}

// The game connection's liveness intervals: 15 s and 10 s unless set; set, a number of seconds
// in range; anything else is an error that names the key.
TEST(MainConfigTest, LivenessIntervalsAreOptionalNumbersInRange) {
    auto plain = ParseMainConfig(FullConfig().dump());
    ASSERT_TRUE(plain.config) << plain.error;
    // FullConfig names neither interval, so these are the defaults.
    EXPECT_EQ(plain.config->WebsocketPingSeconds(), 15);
    EXPECT_EQ(plain.config->WebsocketPongTimeoutSeconds(), 10);

    auto j = FullConfig();
    j["websocketPingSeconds"] = 1;
    // Fractions of a second are accepted, so the value must not pass through an integer on its
    // way.
    j["websocketPongTimeoutSeconds"] = 0.5;
    auto set = ParseMainConfig(j.dump());
    ASSERT_TRUE(set.config) << set.error;
    EXPECT_EQ(set.config->WebsocketPingSeconds(), 1);
    EXPECT_EQ(set.config->WebsocketPongTimeoutSeconds(), 0.5);

    for (const char* key : {"websocketPingSeconds", "websocketPongTimeoutSeconds"}) {
        // Zero, a negative, a number far too large, a number written as text, and null. Unlike
        // caFile, a null interval is an error and does not mean "use the default".
        for (const nlohmann::json& bad :
             {nlohmann::json(0), nlohmann::json(-1), nlohmann::json(1e30), nlohmann::json("15"),
              nlohmann::json(nullptr)}) {
            auto k = FullConfig();
            k[key] = bad;
            auto r = ParseMainConfig(k.dump());
            EXPECT_FALSE(r.config) << key << " = " << bad.dump();
            EXPECT_NE(r.error.find(key), std::string::npos) << r.error;
        }
    }
}

}  // namespace
}  // namespace Trelvani
