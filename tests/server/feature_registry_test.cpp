// The feature registry: what the features declare is unique and reachable, the router answers
// unknown paths, wrong methods and missing credentials the same way for every endpoint, and
// the option parser, the configuration file and the usage text follow the declarations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "server/champs.h"
#include "server/commands.h"
#include "server/feature.h"
#include "server/game.h"
#include "server/iap.h"
#include "server/leaderboard.h"
#include "server/missions.h"
#include "server/rest_api.h"
#include "server/tips.h"

namespace narvo::server {
namespace {

namespace fs = std::filesystem;

// The three sets are filled across the features, so a clash between two features is caught as well
// as a repeat inside one. insert().second is false when the name is already there. The commands
// served are also held to a written list, so adding or dropping one has to be done here too.
TEST(FeatureRegistry, CommandsPathsAndOptionsAreDeclaredOnce) {
    std::set<std::string_view> cids, paths, options;
    for (const Feature* feature : Features()) {
        for (const auto& command : feature->commands) {
            EXPECT_TRUE(cids.insert(command.cid).second) << command.cid << " twice";
            EXPECT_NE(command.run, nullptr) << command.cid;
        }
        for (const auto& endpoint : feature->endpoints) {
            EXPECT_TRUE(paths.insert(endpoint.path).second) << endpoint.path << " twice";
            EXPECT_TRUE(endpoint.path.starts_with("/")) << endpoint.path;
        }
        for (const auto& option : feature->options) {
            EXPECT_TRUE(options.insert(option.name).second) << option.name << " twice";
            EXPECT_FALSE(option.help.empty()) << option.name;
        }
    }
    // Every command the client sends is served.
    for (std::string_view cid :
         {"spin", "fetch-game-data", "check-recharge", "fetch-profile", "submit-profile",
          "update-fcm", "fetch-notif", "claim-video", "fetch-rewards", "claim-reward",
          "fetch-onetime-reward", "claim-onetime-reward", "open-magic-pot", "fetch-magic-cash",
          "fetch-hadiahku", "fetch-mission", "claim-mission", "fetch-shop-data",
          "fetch-vip-membership"}) {
        // Looks in the declarations themselves, while IsKnownCommand on the next line goes through
        // the lookup, so the two have to agree on each name.
        EXPECT_TRUE(cids.contains(cid)) << cid;
        EXPECT_TRUE(IsKnownCommand(cid)) << cid;
    }
    // The list above holds 19 names. With each of them found, an equal count means that no feature
    // declares a command outside the list. A new command needs both its name there and a higher
    // number here.
    EXPECT_EQ(cids.size(), 19u);
    // The lookup takes exact names: no empty string, no other case, no trailing space, and no bare
    // prefix such as "fetch", which starts several real names.
    for (std::string_view cid : {"", "Spin", "spin ", "unknown", "fetch"})
        EXPECT_FALSE(IsKnownCommand(cid)) << '"' << cid << '"';
}

TEST(FeatureRegistry, EndpointsNameThePoolTheyRunOn) {
    const struct {
        const char* path;
        RunOn runOn;
    } cases[] = {
        {"/account/login", RunOn::Hashing},
        {"/account/register", RunOn::Hashing},
        {"/avatar/change-avatar", RunOn::Pictures},
        {"/report", RunOn::Requests},
        {"/champs", RunOn::Requests},
        {"/no-such-path", RunOn::Requests},
        {"/avatars/alice", RunOn::Requests},
    };
    // The last two rows fix the fallback: a path nobody declares, and a public picture, whose path
    // goes on after its prefix, both run on Requests.
    for (const auto& c : cases) EXPECT_EQ(RestApi::PoolOf(c.path), c.runOn) << c.path;
    EXPECT_TRUE(RestApi::IsAccountPath("/account/login"));
    // A trailing slash makes it a different path, so the match is on the whole text.
    EXPECT_FALSE(RestApi::IsAccountPath("/account/login/"));
}

// Each option has to appear twice in the usage text, once in square brackets and once at the start
// of its own indented line. A name x with argument N is looked for as "[--x N]" and as "--x N"
// after a newline and two spaces; a switch has no argument part.
TEST(FeatureRegistry, UsageNamesEveryOption) {
    const std::string usage = UsageText();
    for (const Feature* feature : Features()) {
        for (const auto& option : feature->options) {
            std::string spelled = "[--" + std::string(option.name);
            if (!option.argument.empty()) spelled += " " + std::string(option.argument);
            EXPECT_NE(usage.find(spelled + "]"), std::string::npos) << spelled;
            // substr(1) drops the opening bracket. The leading newline ties the match to the start
            // of a line, so the bracketed mention cannot satisfy it, and no closing text is asked
            // for because more may follow on the line.
            EXPECT_NE(usage.find("\n  " + spelled.substr(1)), std::string::npos) << spelled;
        }
    }
    // These are compared as literals, argument word included, and in the bracketed form alone.
    for (std::string_view own : {"[--config FILE]", "[--version]", "[--listen HOST:PORT]",
                                 "[--data-dir DIR]", "[--clock-offset-file FILE]"})
        EXPECT_NE(usage.find(own), std::string::npos) << own;
}

// Settings are read back by their type, one struct per feature. Where a struct has a field that no
// argument names, the test also checks that setting its neighbour left that field at its default.
TEST(FeatureRegistry, FeatureOptionsParseIntoTheirSettings) {
    auto parsed = ParseOptions({"--champs-seconds", "60", "--event-seconds", "120", "--no-tips",
                                "--mission-raid-max", "2", "--start-energy", "7", "--start-hammers",
                                "0", "--iap-validate-delay-ms", "15", "--seed", "9",
                                "--weak-password-hash", "--login-failures-per-name", "3"});
    // The message reads the string alternative, which is sound because gtest evaluates it only on
    // failure, when the error text is what the variant holds. Without the assertion,
    // std::get<Options> below would throw on a refusal.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.features.Read<ChampsSettings>().periodSeconds, 60);
    EXPECT_EQ(o.features.Read<EventSettings>().eventSeconds, 120);
    EXPECT_FALSE(o.features.Read<TipsSettings>().serve);
    EXPECT_EQ(o.features.Read<MissionRules>().bajakMax, 2);
    // No argument sets this one; it keeps its default of 20 although bajakMax in the same struct
    // was changed to 2.
    EXPECT_EQ(o.features.Read<MissionRules>().spinMax, 20);
    EXPECT_EQ(o.features.Read<GameSettings>().startEnergy, 7);
    // Zero was given explicitly and has to be stored as a value, not taken for "not set".
    EXPECT_EQ(o.features.Read<GameSettings>().startHammer, 0);
    EXPECT_EQ(o.features.Read<GameSettings>().energy.intervalSeconds, 300);
    EXPECT_EQ(o.features.Read<IapSettings>().validateDelayMs, 15);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_TRUE(o.features.Read<AccountSettings>().weakPasswordHash);
    EXPECT_EQ(o.features.Read<AccountSettings>().loginFailuresPerName, 3);
    EXPECT_EQ(o.features.Read<AccountSettings>().attemptsPerMinute, 60);

    // Nothing given: every feature's defaults.
    const Options none = std::get<Options>(ParseOptions({}));
    // The parse above set this to 60. Getting 900 here also shows that one parse leaves nothing
    // behind for the next.
    EXPECT_EQ(none.features.Read<ChampsSettings>().periodSeconds, 900);
    EXPECT_TRUE(none.features.Read<TipsSettings>().serve);
    EXPECT_TRUE(none.features.Read<GameSettings>().dailyReward);
}

// The whole error text is compared, so the wording and the ranges in it are part of the contract.
// The range rows sit just outside a limit: 0 below 1, 2419201 above 2419200, 21 above 20. On the
// command line the switch exists only as --no-tips: neither the positive form nor the name without
// dashes is taken.
TEST(FeatureRegistry, BadValuesAreRefusedWithTheOptionsText) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--seed"}, "--seed needs a number"},
        {{"--seed", "x"}, "--seed needs a number"},
        {{"--champs-seconds", "0"}, "--champs-seconds needs 1 to 604800"},
        {{"--event-seconds", "2419201"}, "--event-seconds needs 1 to 2419200"},
        {{"--mission-spin-max", "0"}, "--mission-spin-max needs 1 to 1000000"},
        {{"--start-pending-rewards", "21"}, "--start-pending-rewards needs 0 to 20"},
        {{"--iap-public-key", "abcd"}, "--iap-public-key needs 64 hex digits"},
        {{"--minimum-version"}, "--minimum-version needs a version"},
        {{"--listen", "8088"}, "--listen needs HOST:PORT"},
        {{"--listen", "127.0.0.1:99999"}, "bad port in --listen"},
        {{"--tips"}, "unknown argument: --tips"},
        {{"no-tips"}, "unknown argument: no-tips"},
        {{"--config"}, "--config needs a file"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseOptions(c.args);
        // Stops at the first row that parses, since std::get<std::string> below would throw on an
        // Options value. The option name is streamed to tell which row it was, so each row needs
        // at least one argument.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.args[0];
        EXPECT_EQ(std::get<std::string>(parsed), c.error) << c.args[0];
    }
}

TEST(FeatureRegistry, ConfigurationFileKeysAreTheOptionNames) {
    // The random number keeps runs at the same time from writing to each other's file.
    const fs::path file = fs::temp_directory_path() /
                          ("narvo-registry-" + std::to_string(std::random_device{}()) + ".conf");
    auto read = [&](const std::string& text) {
        // Opening truncates the file, so each call replaces the previous text. The stream is a
        // temporary that closes at the end of this statement, which puts the text on disk before
        // ParseOptions opens the file.
        std::ofstream(file) << text;
        // The extra --recharge-seconds 5 goes with every call and gives the 9 in the file
        // something to lose against.
        return ParseOptions({"--config", file.string(), "--recharge-seconds", "5"});
    };
    // Covers the forms a switch can take: the bare name and "= true" turn it on, and "= false"
    // leaves it off. So "no-daily-reward = false" keeps dailyReward at true. The comment line is
    // skipped.
    auto ok = read(
        "# a comment\nchamps-seconds = 30\nno-tips\nno-daily-reward = false\n"
        "dev-receipt-key = true\nrecharge-seconds = 9\nlisten = [::1]:0\n");
    ASSERT_TRUE(std::holds_alternative<Options>(ok)) << std::get<std::string>(ok);
    const Options& o = std::get<Options>(ok);
    EXPECT_EQ(o.features.Read<ChampsSettings>().periodSeconds, 30);
    EXPECT_FALSE(o.features.Read<TipsSettings>().serve);
    EXPECT_TRUE(o.features.Read<GameSettings>().dailyReward);
    EXPECT_TRUE(o.features.Read<IapSettings>().devReceiptKey);
    EXPECT_EQ(o.features.Read<GameSettings>().energy.intervalSeconds, 5);  // the command line wins
    // The brackets only part the colons of the address from the one before the port; they are not
    // kept in the host.
    EXPECT_EQ(o.host, "::1");

    const std::string at = file.string() + ":2: ";
    // Messages about the form of a line name the bare key, while a value out of range or an
    // unknown name keeps the dashed spelling of the command line. The key version is refused
    // although the usage text lists --version.
    const struct {
        std::string text;
        std::string error;
    } bad[] = {
        {"\nno-tips = maybe\n", at + "no-tips takes true or false"},
        {"\nchamps-seconds\n", at + "champs-seconds needs a value"},
        {"\nchamps-seconds = 0\n", at + "--champs-seconds needs 1 to 604800"},
        {"\ntips = on\n", at + "unknown argument: --tips"},
        {"\nversion\n", at + "not an option: version"},
    };
    for (const auto& c : bad) {
        auto parsed = read(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
        EXPECT_EQ(std::get<std::string>(parsed), c.error);
    }
    fs::remove(file);
}

// Drives a real RestApi over a fresh SQLite file for each test, calling Handle directly without a
// socket. The clock stands still at 1,700,000,000, so nothing expires or refills while a test
// runs.
class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("narvo-router-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        // The factory reads dir_ through this, so dir_ has to be set before the storage is made
        // and must stay valid as long as the storage can call it.
        storage_ = std::make_unique<Storage>([this] {
            return std::make_unique<StorageContext>(dir_ / "narvo.sqlite3", GameSettings{}, 1,
                                                    [] { return int64_t{1'700'000'000}; });
        });
        rest_ = std::make_unique<RestApi>(*storage_, hasher_);
    }
    void TearDown() override {
        // rest_ was built on *storage_, so it goes first. The directory is removed last, when the
        // storage working in it is gone.
        rest_.reset();
        storage_.reset();
        fs::remove_all(dir_);
    }
    // A username or token left out stays nullopt, meaning that the request carries none, which is
    // not the same as an empty string. Every call comes from the same peer address.
    RestResponse Call(std::string method, std::string path, std::string body = "{}",
                      std::optional<std::string> username = std::nullopt,
                      std::optional<std::string> token = std::nullopt) {
        RestRequest req;
        req.method = std::move(method);
        req.path = std::move(path);
        req.body = std::move(body);
        req.username = std::move(username);
        req.token = std::move(token);
        req.peer = "127.0.0.1";
        return rest_->Handle(req);
    }
    // parse throws on text that is not JSON, so each use also checks that the answer is JSON.
    static nlohmann::json Body(const RestResponse& r) { return nlohmann::json::parse(r.body); }

    fs::path dir_;
    PasswordHasher hasher_{true};
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<RestApi> rest_;
};

// Walks the declarations, so a newly declared endpoint is covered without touching the test. The
// refusals are compared as whole bodies: a caller cannot tell a missing token from a wrong one or
// from an unknown name.
TEST_F(RouterTest, EveryEndpointAnswersWrongMethodsAndMissingCredentials) {
    auto registered =
        Body(Call("POST", "/account/register", R"({"username":"routed","password":"rahasia1"})"));
    ASSERT_TRUE(registered.value("success", false)) << registered.dump();
    const std::string token = registered.value("token", "");
    // token[0] below needs at least one character.
    ASSERT_FALSE(token.empty());
    // The same length, one digit changed.
    const std::string wrongToken = (token[0] == '0' ? "1" : "0") + token.substr(1);
    const nlohmann::json invalid = {{"success", false}, {"message", kSessionInvalid}};
    const nlohmann::json notAllowed = {{"success", false}, {"message", "method not allowed"}};
    // Counts the endpoints that reach the credential checks, so that the loop cannot pass by
    // skipping them all.
    size_t credentialed = 0;
    for (const Feature* feature : Features()) {
        for (const auto& endpoint : feature->endpoints) {
            const std::string path(endpoint.path);
            // A PublicGet path is a prefix, so a name is appended to reach it. It needs no
            // session, and the remaining checks do not apply.
            if (endpoint.access == Access::PublicGet) {
                auto post = Call("POST", path + "routed");
                EXPECT_EQ(post.status, 405u) << path;
                EXPECT_EQ(Body(post), notAllowed) << path;
                continue;
            }
            // A valid pair is sent so that the 405 can only come from the method.
            auto get = Call("GET", path, "", "routed", token);
            EXPECT_EQ(get.status, 405u) << path;
            EXPECT_EQ(Body(get), notAllowed) << path;
            if (endpoint.access != Access::Credentials) continue;
            ++credentialed;
            // In order: nothing, a name alone, a token alone, a real name with a wrong token, and
            // a real token under a name that has no account.
            for (const auto& [name, tok] :
                 {std::pair<std::optional<std::string>, std::optional<std::string>>{std::nullopt,
                                                                                    std::nullopt},
                  {"routed", std::nullopt},
                  {std::nullopt, token},
                  {"routed", wrongToken},
                  {"nobody", token}}) {
                auto refused = Call("POST", path, "{}", name, tok);
                EXPECT_EQ(refused.status, 401u) << path;
                EXPECT_EQ(Body(refused), invalid) << path;
            }
            // With the session's pair the endpoint itself answers.
            auto served = Call("POST", path, "{}", "ROUTED", token);
            // The name was registered as "routed" and is sent as "ROUTED", so case does not matter
            // for the session. An empty object may still be a bad request for the endpoint, which
            // is why only 401 and 404 are ruled out.
            EXPECT_NE(served.status, 401u) << path;
            EXPECT_NE(served.status, 404u) << path;
        }
    }
    EXPECT_GT(credentialed, 0u);
    // The endpoints that act for a player, whoever declares them.
    for (const char* path :
         {"/avatar/change-avatar", "/report", "/iap/validate", "/champs", "/champs/choose",
          "/champs/check-history", "/champs/claim-reward", "/winner"}) {
        // These paths are written out by hand because the loop above trusts the declared access:
        // an endpoint declared with the wrong kind would be skipped there and fails here.
        auto refused = Call("POST", path, "{}", std::nullopt, token);
        EXPECT_EQ(refused.status, 401u) << path;
        EXPECT_EQ(Body(refused), invalid) << path;
    }
}

TEST_F(RouterTest, UnknownPathsAnswerNotFound) {
    const nlohmann::json notFound = {{"success", false}, {"message", "not found"}};
    // Paths are compared as given: a trailing slash, a further segment, another case or a query
    // string makes an unknown path. "/avatars" lacks the slash that ends the served prefix.
    for (const char* path : {"/", "", "/champs/", "/public", "/account/login/x", "/ws", "/Champs",
                             "/avatars", "/tips", "/public/version?x=1"}) {
        // Both methods give 404, never 405, because an unknown path has no method to allow.
        for (const char* method : {"POST", "GET"}) {
            auto r = Call(method, path);
            EXPECT_EQ(r.status, 404u) << method << ' ' << path;
            EXPECT_EQ(Body(r), notFound) << method << ' ' << path;
        }
    }
    // A public picture of nobody, under a prefix that is served.
    auto nobody = Call("GET", "/avatars/nobody");
    EXPECT_EQ(nobody.status, 404u);
    EXPECT_EQ(Body(nobody), notFound);
}

TEST_F(RouterTest, AnUnknownCommandRunsNothing) {
    // Creates the account that the next statement looks up; the id is taken there without checking
    // that the row was found.
    Body(Call("POST", "/account/register", R"({"username":"commander","password":"rahasia1"})"));
    auto id = storage_->Call(
        [](StorageContext& ctx) { return ctx.Store().FindCredentials("commander")->id; });
    Connection c{id, "commander", "http://127.0.0.1/avatars/"};
    auto frames = storage_->Call([&](StorageContext& ctx) {
        return RunCommand(ctx, c, Command{"no-such-command", nlohmann::json::object()});
    });
    // An unknown name gives an empty list of frames, neither an error frame nor an exception.
    EXPECT_TRUE(frames.empty());
    // The same connection then runs a real command, which shows that the empty answer came from
    // the name and not from the connection.
    auto spin = storage_->Call([&](StorageContext& ctx) {
        return RunCommand(ctx, c, Command{"spin", nlohmann::json::object()});
    });
    // The spin's result and the refill countdown that follows it.
    EXPECT_EQ(spin.size(), 2u);
}

}  // namespace
}  // namespace narvo::server
