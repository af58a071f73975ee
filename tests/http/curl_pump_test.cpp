/*
 * Drives CurlPump over loopback and checks what its callbacks receive. A test registers routes on
 * a TestHttpServer or picks a URL that must fail, hands requests to Start, then calls PumpAll,
 * since transfers advance inside Pump and answers come through the callback. Failures arrive by
 * the same callback, with transportFailed set and an empty body, while an HTTP error status counts
 * as a normal answer. The last test starts no transfer and checks the text that HeaderLine builds.
 */
#include "http/curl_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/http/test_http_server.h"

namespace Trelvani {
namespace {

using narvo_test::TestHttpServer;

// Pumps until every transfer has finished (loopback answers in milliseconds; the bound only
// stops a broken build from spinning forever).
void PumpAll(CurlPump& pump) {
    for (int i = 0; i < 200000 && pump.InFlight() > 0; ++i) {
        pump.Pump();
        if (pump.InFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

TEST(CurlPumpTest, ManyRequestsInFlightAnswerWithStatusAndBody) {
    TestHttpServer server;
    server.Route("/echo", [](const TestHttpServer::Request& r) {
        return TestHttpServer::Reply{201, "text/plain", r.method + ":" + r.body};
    });
    server.Route("/fail", [](const TestHttpServer::Request&) {
        return TestHttpServer::Reply{500, "application/json", R"({"a":1})"};
    });
    CurlPump pump;
    std::vector<HttpResponse> answers(3);
    for (int i = 0; i < 2; ++i) {
        HttpRequest r;
        r.url = server.Url("/echo");
        r.method = "POST";
        r.body = "n" + std::to_string(i);
        // The index is copied because the callback runs after this loop round has ended; the
        // vector has its three slots from the start, so no later growth moves them.
        pump.Start(r, [&answers, i](HttpResponse&& a) { answers[i] = std::move(a); });
    }
    HttpRequest r;
    r.url = server.Url("/fail");
    pump.Start(r, [&answers](HttpResponse&& a) { answers[2] = std::move(a); });
    EXPECT_EQ(pump.InFlight(), 3u);
    PumpAll(pump);
    EXPECT_EQ(answers[0].status, 201);
    EXPECT_EQ(answers[0].body, "POST:n0");
    EXPECT_EQ(answers[1].body, "POST:n1");
    EXPECT_EQ(answers[2].status, 500);
    EXPECT_EQ(answers[2].body, R"({"a":1})");
    EXPECT_FALSE(answers[2].transportFailed);
}

TEST(CurlPumpTest, RefusedConnectionIsATransportFailureWithEmptyBody) {
    CurlPump pump;
    std::optional<HttpResponse> answer;
    HttpRequest r;
    r.url = narvo_test::UnusedLoopbackUrl("/x");
    pump.Start(r, [&](HttpResponse&& a) { answer = std::move(a); });
    PumpAll(pump);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->transportFailed);
    EXPECT_EQ(answer->status, 0);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_FALSE(answer->error.empty());
}

TEST(CurlPumpTest, OversizedAnswerEndsAsTransportFailure) {
    TestHttpServer server;
    server.Route("/big", [](const TestHttpServer::Request&) {
        // One byte past the limit, the smallest body that must be refused.
        return TestHttpServer::Reply{200, "text/plain",
                                     std::string(CurlPump::kMaxBodyBytes + 1, 'x')};
    });
    CurlPump pump;
    std::optional<HttpResponse> answer;
    HttpRequest r;
    r.url = server.Url("/big");
    pump.Start(r, [&](HttpResponse&& a) { answer = std::move(a); });
    PumpAll(pump);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->transportFailed);
    // The bytes received before the limit was hit are not handed on.
    EXPECT_TRUE(answer->body.empty());
}

TEST(CurlPumpTest, OnlyHttpSchemesAreFetched) {
    CurlPump pump;
    std::optional<HttpResponse> answer;
    HttpRequest r;
    r.url = "file:///etc/hostname";
    pump.Start(r, [&](HttpResponse&& a) { answer = std::move(a); });
    PumpAll(pump);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->transportFailed);
    EXPECT_TRUE(answer->body.empty());
}

TEST(CurlPumpTest, HeaderLinesKeepEmptyValuesAndCannotBeSplit) {
    // libcurl reads a trailing semicolon as a header with an empty value; with "token:" it would
    // send no such header.
    EXPECT_EQ(HeaderLine("token", ""), "token;");
    EXPECT_EQ(HeaderLine("username", "budi"), "username: budi");
    // The CR and LF are dropped, so the value stays on one line and cannot start a second header.
    EXPECT_EQ(HeaderLine("username", "a\r\nX-Evil: 1"), "username: aX-Evil: 1");
}

}  // namespace
}  // namespace Trelvani
