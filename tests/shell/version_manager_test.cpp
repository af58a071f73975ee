/*
 * Runs VersionManager against a local HTTP server and records each OnFinish value, where true
 * means the client must update. A check sends a request through http_, which moves only while
 * RestFrame is pumped, so each test starts the check and then pumps frames. Pumping goes on after
 * the first answer, because the rule under test is that a living manager finishes exactly once,
 * whatever the server replies or fails to reply.
 */
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "http/http_manager.h"
#include "shell/version_manager.h"
#include "tests/http/test_http_server.h"
#include "tests/shell/rest_pump.h"

namespace Trelvani {
namespace {

using narvo_test::TestHttpServer;

class VersionManagerTest : public ::testing::Test {
protected:
    // VersionManager is not handed an HttpManager, so this one must be awake before a check
    // starts.
    void SetUp() override { http_.Awake(); }

    // Runs one check against `baseUrl` and returns every OnFinish value raised.
    std::vector<bool> Check(const std::string& baseUrl, const std::string& clientVersion) {
        VersionManager manager(baseUrl);
        std::vector<bool> raised;
        // `sub` is declared after the manager and the vector, so it is destroyed first and the
        // handler cannot outlive what it captures.
        auto sub = manager.OnFinish.Subscribe([&](bool force) { raised.push_back(force); });
        manager.CheckVersion(clientVersion);
        EXPECT_TRUE(narvo::test::PumpUntil([&] { return narvo_test::RestFrame(http_); },
                                           [&] { return !raised.empty(); }));
        // The condition is never met, so frames keep running after the first result and a second
        // raise would land in the vector.
        narvo::test::PumpUntil([&] { return narvo_test::RestFrame(http_); },
                               [] { return false; });  // drain: nothing else may arrive
        return raised;
    }

    HttpManager http_;
};

TEST_F(VersionManagerTest, AnswerTable) {
    struct Case {
        const char* client;
        int status;
        const char* contentType;
        const char* body;
        bool force;
    };
    // Versions compare number by number and a missing part ranks below zero: client "1.0" is older
    // than "1.0.0" and is forced, while "2.0" passes "1.9.9" on its first number. Key case is
    // ignored. Only minimumVersion can force; a lone latestVersion of "9.9" does not. A text that
    // is not purely dotted numbers, such as "1.0.1-rc", lets the client through, as does any body
    // without a usable minimum.
    const Case cases[] = {
        {"1.0.0", 200, "application/json", R"({"minimumVersion":"1.0.1","latestVersion":"2.0"})",
         true},
        {"1.0.0", 200, "application/json", R"({"minimumVersion":"1.0.0","latestVersion":"2.0"})",
         false},
        {"1.0", 200, "application/json", R"({"minimumVersion":"1.0.0","latestVersion":"1.0.0"})",
         true},
        {"2.0", 200, "application/json", R"({"minimumVersion":"1.9.9","latestVersion":"2.0"})",
         false},
        {"1.0.0", 200, "application/json", R"({"MINIMUMVERSION":"3.0","extra":1})", true},
        {"1.0.0", 500, "application/json", R"({"minimumVersion":"9.0"})",
         true},  // status not examined
        {"1.0.0", 500, "text/html", "<html><body>Internal Server Error</body></html>", false},
        {"1.0.0", 200, "application/json", "", false},
        {"1.0.0", 200, "application/json", "null", false},
        {"1.0.0", 200, "application/json", R"({"latestVersion":"9.9"})", false},
        {"1.0.0", 200, "application/json", R"({"minimumVersion":"baru"})", false},
        {"1.0.0", 200, "application/json", R"({"minimumVersion":"1.0.1-rc"})", false},
        {"versi", 200, "application/json", R"({"minimumVersion":"1.0"})", false},
        {"1.0.0", 200, "application/json", R"(["1.0.1"])", false},
    };
    for (const auto& c : cases) {
        // A new server for each row, so the request count below belongs to that row alone.
        TestHttpServer server;
        server.Route("/public/version", [&](const TestHttpServer::Request&) {
            return TestHttpServer::Reply{c.status, c.contentType, c.body};
        });
        auto raised = Check(server.Url(""), c.client);
        ASSERT_EQ(raised.size(), 1u) << c.body;
        EXPECT_EQ(raised[0], c.force) << c.client << " / " << c.body;

        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/public/version");
        EXPECT_EQ(requests[0].body, "");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
        EXPECT_EQ(requests[0].Header("Accept"), "application/json");
        // The check goes out without any player identity, so it can run before login.
        EXPECT_FALSE(requests[0].HasHeader("username"));
        EXPECT_FALSE(requests[0].HasHeader("token"));
    }
}

TEST_F(VersionManagerTest, UnreachableBackEndLetsTheGameGoOn) {
    auto raised = Check(narvo_test::UnusedLoopbackUrl(""), "1.0.0");
    // A failed connection must still raise a single false; with no raise at all, whoever waits for
    // OnFinish would wait forever.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_FALSE(raised[0]);
}

TEST_F(VersionManagerTest, AFailingFinishHandlerDoesNotRaiseASecondTime) {
    TestHttpServer server;
    server.Route("/public/version", [](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, "application/json", R"({"minimumVersion":"5.0"})"};
    });
    VersionManager manager(server.Url(""));
    std::vector<bool> raised;
    auto sub = manager.OnFinish.Subscribe([&](bool force) {
        // The value is recorded before the throw. If the exception were taken for a failed request
        // and answered with false, the list would read true, false instead of just true.
        raised.push_back(force);
        throw std::runtime_error("handler failed");
    });
    manager.CheckVersion("1.0.0");
    EXPECT_TRUE(narvo::test::PumpUntil([&] { return narvo_test::RestFrame(http_); },
                                       [&] { return !raised.empty(); }));
    narvo::test::PumpUntil([&] { return narvo_test::RestFrame(http_); }, [] { return false; });
    EXPECT_EQ(raised, std::vector<bool>{true});
}

TEST_F(VersionManagerTest, AnAnswerAfterTheManagerIsGoneRaisesNothing) {
    TestHttpServer server;
    server.Route("/public/version", [](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{200, "application/json", R"({"minimumVersion":"5.0"})"};
    });
    // Declared outside the block because the answer may arrive after the manager and subscription
    // are gone.
    int raised = 0;
    {
        VersionManager manager(server.Url(""));
        auto sub = manager.OnFinish.Subscribe([&](bool) { ++raised; });
        manager.CheckVersion("1.0.0");
    }
    // The request is still in flight when the block ends; these frames let its answer arrive with
    // no manager left.
    narvo::test::PumpUntil([&] { return narvo_test::RestFrame(http_); }, [] { return false; });
    // Proves that the request did reach the server, so the zero below is not just a check that was
    // never sent.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(raised, 0);
}

}  // namespace
}  // namespace Trelvani
