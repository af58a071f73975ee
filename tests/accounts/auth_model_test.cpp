#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/auth_model.h"
#include "http/http_manager.h"
#include "tests/http/test_http_server.h"
#include "tests/shell/rest_pump.h"

namespace Trelvani {
namespace {

using narvo_test::TestHttpServer;

class AuthModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        http_.Awake();
        server_.Route("/account/login", [this](const TestHttpServer::Request&) { return reply_; });
        server_.Route("/account/register",
                      [this](const TestHttpServer::Request&) { return reply_; });
    }
    void Drain() {
        narvo::test::PumpUntil([&] { return narvo_test::RestFrame(http_); }, [] { return false; });
    }

    std::vector<LoginResult> Login(const std::string& user, const std::string& pass,
                                   const std::string& base) {
        std::vector<LoginResult> got;
        // The model is a temporary, destroyed at the end of this statement and before Drain
        // delivers the answer, so a pending request must not depend on it.
        AuthModel(base).DoLogin(user, pass, [&](const LoginResult& r) { got.push_back(r); });
        Drain();
        return got;
    }

    HttpManager http_;
    TestHttpServer server_;
    TestHttpServer::Reply reply_;
};

TEST_F(AuthModelTest, LoginSendsTheTwoKeysAndPassesTheAnswerOn) {
    // The "extra" key belongs to no checked field; its presence must not spoil the decoding.
    reply_ = {200, "application/json",
              R"({"success":true,"message":"","token":"tok-1","extra":[1]})"};
    auto got = Login("playerone", "Rahasia99", server_.Url(""));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].success);
    EXPECT_EQ(got[0].token, "tok-1");
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/account/login");
    // The body is compared as exact text, so key order and the absence of spaces count.
    EXPECT_EQ(requests[0].body, R"({"username":"playerone","password":"Rahasia99"})");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_FALSE(requests[0].HasHeader("username"));
    EXPECT_FALSE(requests[0].HasHeader("token"));
}

TEST_F(AuthModelTest, LoginOutcomeTable) {
    struct Case {
        TestHttpServer::Reply reply;
        bool success;
        const char* message;
    };
    // A readable JSON answer decides the outcome whatever its HTTP status: the 500 row still
    // succeeds. An HTML page, an empty body, a value of the wrong type and cut-off JSON all end in
    // "Connection Error".
    const Case cases[] = {
        {{200, "application/json", R"({"success":false,"message":"password salah"})"},
         false,
         "password salah"},
        {{200, "application/json", R"({"Success":false,"Message":""})"}, false, ""},
        {{500, "application/json", R"({"success":true,"token":"t"})"}, true, ""},
        {{502, "text/html", "<html><h1>Bad Gateway</h1></html>"}, false, "Connection Error"},
        {{200, "application/json", ""}, false, "Connection Error"},
        {{200, "application/json", R"({"success":"maybe"})"}, false, "Connection Error"},
        {{200, "application/json", R"({"success":tr)"}, false, "Connection Error"},
    };
    for (const auto& c : cases) {
        reply_ = c.reply;
        auto got = Login("pemain", "sandi123", server_.Url(""));
        ASSERT_EQ(got.size(), 1u) << c.reply.body;
        EXPECT_EQ(got[0].success, c.success) << c.reply.body;
        EXPECT_EQ(got[0].message, c.message) << c.reply.body;
    }
    // No reply is involved here: the request itself fails, and the caller sees the same message as
    // for an unreadable answer.
    auto unreachable = Login("pemain", "sandi123", narvo_test::UnusedLoopbackUrl(""));
    ASSERT_EQ(unreachable.size(), 1u);
    EXPECT_FALSE(unreachable[0].success);
    EXPECT_EQ(unreachable[0].message, "Connection Error");
}

TEST_F(AuthModelTest, ValidationFailuresAnswerBeforeReturningAndSendNothing) {
    std::vector<std::string> messages;
    AuthModel model(server_.Url(""));
    model.DoLogin("abc", "sandi123", [&](const LoginResult& r) { messages.push_back(r.message); });
    model.DoLogin("pemain", "abc", [&](const LoginResult& r) { messages.push_back(r.message); });
    model.DoRegister("ab", "x1", "x2",
                     [&](const RegisterResult& r) { messages.push_back(r.message); });
    model.DoRegister("pemain", "sandi1", "Sandi1",
                     [&](const RegisterResult& r) { messages.push_back(r.message); });
    model.DoRegister("pemain", "abc", "abd",
                     [&](const RegisterResult& r) { messages.push_back(r.message); });
    // Comparing before Drain proves that the callbacks ran inside the calls. The inputs also fix
    // the order of the checks: "ab" with "x1" and "x2" breaks every rule but reports the name, and
    // "abc" with "abd" reports the length before the mismatch. "sandi1" against "Sandi1" shows
    // that the repeat is compared with regard to case.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"username harus lebih dari 3 huruf",
                                        "password harus lebih dari 3 huruf",
                                        "username harus lebih dari 3 huruf", "password tidak sama",
                                        "password harus lebih dari 3 huruf"}));
    // Draining first gives a wrongly sent request the chance to reach the server before the list
    // is checked.
    Drain();
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(AuthModelTest, RegisterSendsNoRepeatAndReportsFailuresWithTheName) {
    reply_ = {200, "application/json",
              R"({"success":true,"username":"dari_server","token":"tok-9"})"};
    std::vector<RegisterResult> got;
    AuthModel model(server_.Url(""));
    model.DoRegister("pemainbaru", "Sandi-12", "Sandi-12",
                     [&](const RegisterResult& r) { got.push_back(r); });
    Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].success);
    EXPECT_EQ(got[0].token, "tok-9");
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/account/register");
    EXPECT_EQ(server_.Requests()[0].body, R"({"username":"pemainbaru","password":"Sandi-12"})");

    got.clear();
    reply_ = {404, "text/html", "<html>not here</html>"};
    model.DoRegister("pemainbaru", "Sandi-12", "Sandi-12",
                     [&](const RegisterResult& r) { got.push_back(r); });
    Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].success);
    EXPECT_EQ(got[0].message, "Connection Error");
    // The HTML page carries no name, so this one must come from the argument of the call.
    EXPECT_EQ(got[0].username, "pemainbaru");
    EXPECT_EQ(got[0].token, "");
}

TEST_F(AuthModelTest, AFailingCallbackIsStillCalledExactlyOnce) {
    reply_ = {200, "application/json", R"({"success":true,"token":"t"})"};
    int calls = 0;
    AuthModel(server_.Url("")).DoLogin("pemain", "sandi123", [&](const LoginResult&) {
        ++calls;
        // The throw comes after the count was raised. The request layer passes a failing success
        // callback on to the error path, which must not call the handler a second time.
        throw std::runtime_error("handler failed");
    });
    Drain();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Trelvani
