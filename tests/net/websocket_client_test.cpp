/*
 * Runs a WebsocketClient against a WsTestServer in the same process and checks the events, states
 * and close codes it produces. The client's callbacks fire inside Pump, so the tests connect, loop
 * PumpUntil until an event or a state shows up, and compare afterwards. A Recorder turns the
 * callbacks into one ordered list of strings, so a single comparison covers order, duplicates and
 * unwanted events. The TLS tests add a fixture that writes a CA file to a temporary directory and
 * removes it again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "net/websocket_client.h"
#include "tests/net/ws_test_server.h"
#include "tests/support/pump.h"

using namespace Trelvani::Networking;
using narvo::test::WsTestServer;

namespace {

struct Recorder {
    std::vector<std::string> events;  // "open", "error", "close:<code>", "msg:<text>"
    std::vector<std::string> errors;
    std::vector<std::vector<uint8_t>> messages;

    // The callbacks capture this, so the recorder must stay at the same address for as long as the
    // client is pumped.
    void Attach(WebsocketClient& c) {
        c.SetCallbacks({
            [this] { events.push_back("open"); },
            [this](const std::string& e) {
                events.push_back("error");
                errors.push_back(e);
            },
            [this](uint16_t code) { events.push_back("close:" + std::to_string(code)); },
            [this](MessageType type, std::vector<uint8_t>&& m) {
                // The prefix carries the message type: binary "bin" is noted as "msg:bin", text
                // "txt" as "text:txt". The string has to be built before the move below empties m.
                events.push_back((type == MessageType::Text ? "text:" : "msg:") +
                                 std::string(m.begin(), m.end()));
                messages.push_back(std::move(m));
            },
        });
    }
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(WebsocketClient, MessagesBothWaysThenNormalClose) {
    WsTestServer server;
    // The query is part of the URL given to the client; the target check further down proves that
    // it reaches the server unchanged.
    WebsocketClient client(server.Url() + "?temp=temp&username=u&token=t");
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    EXPECT_TRUE(rec.events.empty()) << "nothing is delivered outside the pump";
    EXPECT_EQ(client.State(), WebSocketState::Connecting);
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
    EXPECT_EQ(client.State(), WebSocketState::Open);
    EXPECT_EQ(server.LastTarget(), "/ws?temp=temp&username=u&token=t");

    client.Send(MessageType::Binary, Bytes("one"));
    client.Send(MessageType::Binary, Bytes("two"));
    // Sending does not wait for the peer, so the test waits for both messages before it compares
    // content and order.
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_EQ(server.Messages(), (std::vector<std::vector<uint8_t>>{Bytes("one"), Bytes("two")}));

    // The second argument selects the frame type: true arrives as binary, false as text.
    server.Send(Bytes("bin"), true);
    server.Send(Bytes("txt"), false);
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages.size() == 2; }));

    // Close only starts the handshake. The state is Closing at once, and Closed follows while
    // pumping.
    client.Close(1000);
    EXPECT_EQ(client.State(), WebSocketState::Closing);
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); },
                                       [&] { return client.State() == WebSocketState::Closed; }));
    EXPECT_EQ(server.WaitForClientClose(), 1000);
    // Comparing the whole list also rules out an error event or a second close.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "msg:bin", "text:txt", "close:1000"}));
}

TEST(WebsocketClient, CloseCodesOfEndings) {
    struct Case {
        const char* name;
        std::function<void(WsTestServer&)> end;
        std::string expected;
    };
    // The first two cases expect the server's own code back. For a connection that ends without a
    // close frame, RFC 6455 sets aside 1006, which is reported locally and not sent.
    const Case cases[] = {
        {"server close with its code", [](WsTestServer& s) { s.Close(4001); }, "close:4001"},
        {"server going away", [](WsTestServer& s) { s.Close(1001); }, "close:1001"},
        {"cut without close frame", [](WsTestServer& s) { s.Cut(); }, "close:1006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WsTestServer server;
        WebsocketClient client(server.Url());
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        ASSERT_TRUE(
            narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
        c.end(server);
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        EXPECT_EQ(rec.events.back(), c.expected);
        // Losing a connection that was already open is reported through the close event alone; the
        // next test shows the error event for one that could not open.
        EXPECT_FALSE(rec.Has("error"));
    }
}

TEST(WebsocketClient, ConnectionThatCannotOpenReportsErrorThen1006) {
    // A port nobody listens on: bind one, remember it, release it.
    uint16_t freePort;
    {
        WsTestServer probe;
        freePort = probe.Port();
    }
    WsTestServer::Options refuse;
    refuse.refuseStatus = 401;
    WsTestServer refusing(refuse);
    // Three ways to fail: no listener on the port, an HTTP 401 instead of the upgrade, and a
    // scheme that is not a WebSocket one. They must look the same to the owner.
    const std::string urls[] = {
        "ws://127.0.0.1:" + std::to_string(freePort) + "/ws",
        refusing.Url(),
        "http://127.0.0.1/ws",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        WebsocketClient client(url);
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        EXPECT_EQ(rec.events, (std::vector<std::string>{"error", "close:1006"}));
        EXPECT_FALSE(rec.errors.at(0).empty());
    }
}

TEST(WebsocketClient, SendBeforeOpenSendsNothingAndCloseWhileConnectingEnds) {
    WsTestServer server;
    {
        WebsocketClient client(server.Url());
        Recorder rec;
        rec.Attach(client);
        client.Send(MessageType::Binary, Bytes("never"));  // not even connecting
        client.Connect();
        client.Send(MessageType::Binary, Bytes("early"));  // connecting
        ASSERT_TRUE(
            narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
        client.Send(MessageType::Binary, Bytes("late"));
        ASSERT_TRUE(server.WaitForMessages(1));
        // Gives a wrongly queued "never" or "early" time to arrive, so that the exact comparison
        // below would catch it. Messages sent before the open are dropped, not kept for later.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(server.Messages(), (std::vector<std::vector<uint8_t>>{Bytes("late")}));
    }
    WebsocketClient quick(server.Url());
    Recorder rec;
    rec.Attach(quick);
    quick.Connect();
    quick.Close(1000);
    ASSERT_TRUE(narvo::test::PumpUntil([&] { quick.Pump(); },
                                       [&] { return quick.State() == WebSocketState::Closed; }));
    // Only the last event is compared, so the test does not depend on whether an open event came
    // before the close.
    EXPECT_EQ(rec.events.back(), "close:1000");
}

TEST(WebsocketClient, DestroyingAnOpenClientClosesWith1000) {
    WsTestServer server;
    {
        // The client lives in the inner block so that its destructor has to send the close frame,
        // with no further Pump. The server is declared outside and can still be asked afterwards.
        WebsocketClient client(server.Url());
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        ASSERT_TRUE(
            narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
    }
    EXPECT_EQ(server.WaitForClientClose(), 1000);
}

class WebsocketClientTls : public ::testing::Test {
protected:
    void SetUp() override {
        certs_ = narvo::test::MakeTestCertificates();
        // Process id and test name keep the directories of tests running in parallel apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-net-tls-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        caFile_ = (dir_ / "ca.pem").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a client reads it.
        std::ofstream(caFile_) << certs_.caPem;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    narvo::test::TestCertificates certs_;
    std::filesystem::path dir_;
    std::string caFile_;
};

TEST_F(WebsocketClientTls, VerifiedChainAndHostNameOpen) {
    WsTestServer server(WsTestServer::Options{.tls = true, .certs = certs_});
    WebsocketClient client(server.Url("localhost"), {.caFile = caFile_});
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    // Stopping on an error as well lets a failed handshake show its text in the next assertion
    // instead of just running into the timeout.
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); },
                                       [&] { return rec.Has("open") || rec.Has("error"); }));
    ASSERT_TRUE(rec.Has("open")) << (rec.errors.empty() ? "" : rec.errors[0]);
    client.Send(MessageType::Binary, Bytes("secure"));
    ASSERT_TRUE(server.WaitForMessages(1));
    server.Send(Bytes("back"));
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages.size() == 1; }));
    client.Close(1000);
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); },
                                       [&] { return client.State() == WebSocketState::Closed; }));
    EXPECT_EQ(rec.events.back(), "close:1000");
}

TEST_F(WebsocketClientTls, WrongHostNameOrUnknownCaIsRefused) {
    WsTestServer server(WsTestServer::Options{.tls = true, .certs = certs_});
    struct Case {
        std::string url;
        std::string caFile;
    };
    // Each case changes one thing against the test above that succeeds: the host name or the CA
    // file.
    const Case cases[] = {
        {server.Url("127.0.0.1"), caFile_},  // certificate names "localhost" only
        {server.Url("localhost"), ""},       // chain not trusted without the test CA
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " ca=" + c.caFile);
        WebsocketClient client(c.url, {.caFile = c.caFile});
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        EXPECT_EQ(rec.events, (std::vector<std::string>{"error", "close:1006"}));
    }
}
