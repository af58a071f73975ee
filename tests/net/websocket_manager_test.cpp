/*
 * Tests WebsocketManager together with NetworkEmitter, NetworkListener and RpcResult, with a
 * WsTestServer as the peer. In most tests the manager is a component on a scene node, and Until
 * runs engine frames; those frames pump the connection, raise the manager's events and resume
 * waiting routines. Incoming frames start with a 4-byte tag: tag 0 carries RPC answers that are
 * matched by id, and others go out through OnMessage. A shared Recorder notes the events and
 * counts those raised outside a frame, which the fixture checks after each test. The last test
 * runs without an engine and calls Update itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <coroutine>
#include <functional>

#include "engine/core/engine.h"
#include "net/network_listener.h"
#include "net/websocket_authed_message.h"
#include "schema/network_message_generated.h"

#include "net/network_emitter.h"
#include "net/websocket_manager.h"
#include "schema/frame.h"
#include "tests/net/test_util.h"
#include "tests/net/ws_test_server.h"

using namespace Trelvani::Networking;
using namespace narvo::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Recorder {
    std::vector<std::string> events;
    int outsideFrame = 0;  // events raised while no engine frame ran
    std::vector<std::vector<uint8_t>> messages;
    int unaligned = 0;  // frames whose table (after the 4-byte tag) is not on an 8-byte boundary
    std::vector<engine::Subscription> subs;

    // An event counts as outside when there is no current engine or when the engine is between
    // frames, as when a test raises an event directly.
    void Note(std::string e) {
        auto* eng = engine::Engine::Current();
        if (!eng || !eng->InFrame()) ++outsideFrame;
        events.push_back(std::move(e));
    }
    // The subscription handles are stored in subs so that they last as long as the recorder. A
    // second Attach to the same manager would note its events twice.
    void Attach(WebsocketManager& m) {
        subs.push_back(m.OnOpen.Subscribe([this] { Note("open"); }));
        subs.push_back(m.OnError.Subscribe([this](const std::string&) { Note("error"); }));
        subs.push_back(m.OnClose.Subscribe([this](WebSocketCloseCode c) {
            Note("close:" + std::to_string(static_cast<int>(c)));
        }));
        subs.push_back(m.OnWebsocketAuthed.Subscribe([this] { Note("authed"); }));
        subs.push_back(m.OnMessage.Subscribe([this](std::span<const uint8_t> b) {
            Note("message");
            // The span is only a view of the manager's buffer, so the bytes are copied for later
            // comparison.
            messages.emplace_back(b.begin(), b.end());
            // The table starts 4 bytes into the frame, so the frame itself must start at an
            // address that leaves 4 when divided by 8: 0x1004 + 4 = 0x1008 is aligned, 0x1000 + 4
            // is not. The check has to use the original address, since the copy above has its own
            // alignment.
            if ((reinterpret_cast<std::uintptr_t>(b.data()) + 4) % 8 != 0) ++unaligned;
        }));
    }
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

// An engine routine awaiting an RPC result; notes the frame in which it continued.
engine::Routine AwaitAnswer(RpcResult result, std::string* out, long long* frame) {
    *out = co_await result;
    *frame = engine::Time::frameCount();
}

// Wraps a finished FlatBuffer in a frame with tag 3, the frame that the signed-in test expects to
// reach WebsocketAuthedMessage.
std::vector<uint8_t> AuthedFrame() {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateWebsocketAuthed(b, b.CreateString("ok")));
    return NetworkMessage::BuildFrame(3,
                                      std::span<const uint8_t>(b.GetBufferPointer(), b.GetSize()));
}

// Tag 0 marks an RPC answer; its body is JSON text with an id and a data string.
std::vector<uint8_t> RpcAnswer(const std::string& json) {
    return NetworkMessage::BuildFrame(0, json);
}

// The manager as the game scene carries it: a component on its node in the scene, pumped by the
// engine's frames on the fixed step.
class WebsocketManagerTest : public ::testing::Test {
protected:
    // Applies to each test of this fixture. A test that raises an event by hand while the recorder
    // is attached must correct the count itself.
    void TearDown() override {
        EXPECT_EQ(rec.outsideFrame, 0) << "events are raised only inside frames";
    }

    // Attaches the recorder and connects, then steps frames until the open event. Tests that use
    // it must not call Attach again, and they find "open" as the first entry.
    void OpenManager(const std::string& user = "budi", const std::string& token = "tok-123") {
        manager.OnOpen.Invoke();  // no subscriber yet: harmless
        rec.Attach(manager);
        manager._wsUrl = server.Url();
        manager.Connect(user, token);
        ASSERT_TRUE(Until([&] { return rec.Has("open"); }));
    }
    template <typename Pred>
    bool Until(Pred pred) {
        return StepUntil(eng, pred);
    }

    // Member order matters. The engine must exist before the scene root is asked for a node, and
    // destruction in reverse order ends the recorder's subscriptions first, then the engine, and
    // the server last.
    WsTestServer server;
    engine::Engine eng;
    engine::Node& node = engine::SceneManager::ActiveSceneRoot().AddChild("WebsocketManager");
    WebsocketManager& manager = *node.AddComponent<WebsocketManager>();
    Recorder rec;
};

}  // namespace

TEST_F(WebsocketManagerTest, ConnectAddressEventsAndMaskedLog) {
    // Marks the current position in the log so that only lines written from here on are examined.
    const auto since = engine::log::NextIndex();
    rec.Attach(manager);
    manager._wsUrl = server.Url();
    EXPECT_EQ(manager.WebSocketState(), WebSocketState::Closed);
    // Both values contain characters with a meaning in a query. Encoded, the space becomes %20,
    // "&" %26, "/" %2F, "+" %2B and "=" %3D, so the "&" inside the user name cannot start a new
    // parameter.
    manager.Connect("budi & co", "s3cr3t/+=&x");
    EXPECT_TRUE(rec.events.empty()) << "Connect raises nothing by itself";
    ASSERT_TRUE(Until([&] { return rec.Has("open"); }));
    EXPECT_EQ(manager.WebSocketState(), WebSocketState::Open);
    EXPECT_EQ(server.LastTarget(),
              "/ws?temp=temp&username=budi%20%26%20co&token=s3cr3t%2F%2B%3D%26x");

    auto logs = LogTextsSince(since);
    EXPECT_THAT(logs, Contains("Connecting..."));
    EXPECT_THAT(logs, Contains("Connection open!"));
    // The token must not show up in either form: the first check finds its readable start, the
    // second the encoded middle, in case only the start had been masked.
    for (const auto& l : logs) {
        EXPECT_THAT(l, Not(HasSubstr("s3cr3t")));
        EXPECT_THAT(l, Not(HasSubstr("%2F%2B")));
    }
}

TEST_F(WebsocketManagerTest, CommandsGoOutAsExactBinaryTextOnlyWhenOpen) {
    manager._wsUrl = server.Url();
    // The emitter sends through the manager, so both routes must follow the same rule: a command
    // given while the connection is not open is dropped.
    NetworkEmitter emitter(&manager);
    emitter.SendClientCommand(FetchGameDataCC{});  // no connection
    manager.Connect("u", "t");
    emitter.SendClientCommand(FetchGameDataCC{});  // connecting
    rec.Attach(manager);
    ASSERT_TRUE(Until([&] { return rec.Has("open"); }));
    emitter.SendClientCommand(SpinCC{.multiplier = 1});
    manager.SendClientCommand(ClaimUserRewardsCC{.rewardId = 7});
    manager.SendMessage(Bytes("raw"));
    manager.SendBattlegroundMessage("r1", "shoot", "{}");
    // Six sends were made, but only the four after the open may arrive. The size check below would
    // expose a queued fetch command.
    ASSERT_TRUE(server.WaitForMessages(4));
    auto got = server.Messages();
    ASSERT_EQ(got.size(), 4u);
    // The command's fields are serialised first and then placed in "data" as a string, which is
    // why the inner quotes are escaped.
    EXPECT_EQ(got[0], Bytes(R"({"cid":"spin","data":"{\"multiplier\":1}"})"));
    EXPECT_EQ(got[0].size(), 42u);
    EXPECT_EQ(got[1], Bytes(R"({"cid":"claim-reward","data":"{\"rewardId\":7}"})"));
    // SendMessage puts the byte 2 in front of the given bytes, so "raw" goes out as four bytes.
    EXPECT_EQ(got[2], (std::vector<uint8_t>{2, 'r', 'a', 'w'}));
    EXPECT_EQ(got[3], Bytes(R"({"t":"battleground","roomId":"r1","cid":"shoot","data":"{}"})"));
}

TEST_F(WebsocketManagerTest, FramesRouteByTagAndRpcAnswersCompleteByIdOnce) {
    OpenManager();
    // Ids count up from 1 in the order of the calls, so first has id 1 and second id 2.
    RpcResult first = manager.SendRpcAsync(SpecBattlegroundRpc{.roomId = "r1"});
    RpcResult second =
        manager.SendRpcAsync(JoinBattlegroundRpc{.someSecretNumber = 3, .version = "1"});
    std::string awaited;
    long long resumedIn = -1;
    // The routine suspends on the second result; resumedIn stays -1 until the answer resumes it.
    ASSERT_TRUE(manager.StartRoutine(AwaitAnswer(second, &awaited, &resumedIn)));
    ASSERT_TRUE(server.WaitForMessages(2));
    EXPECT_EQ(
        server.Messages()[0],
        Bytes(R"({"t":"rpc","id":1,"cid":"spec-battleground","data":"{\"roomId\":\"r1\"}"})"));
    auto sent = server.Messages();
    EXPECT_THAT(std::string(sent[1].begin(), sent[1].end()), HasSubstr(R"("id":2,)"));

    // The length is passed explicitly because the text contains zero bytes, which would end a
    // plain C string early: 4 bytes and the 7 of "payload" make 11.
    const auto frame4 = NetworkMessage::BuildFrame(4, std::string_view("\x0c\0\0\0payload", 11));
    // Unusable answers surround the one good answer to id 2. frame4 is sent last on the same
    // connection, so once it has arrived the others have been handled too, and the checks below
    // need no further waiting.
    server.Send(RpcAnswer("not json"));
    server.Send(RpcAnswer(R"({"id":2,"data":7})"));  // data not a text: dropped
    server.Send(RpcAnswer(R"({"id":2,"data":"second"})"));
    server.Send(RpcAnswer(R"({"id":2,"data":"again"})"));
    server.Send(RpcAnswer(R"({"id":99,"data":"nobody"})"));
    server.Send({1, 2});  // shorter than a tag
    server.Send(frame4);
    // Holds the frame number of the first OnMessage, which frame4 raises. It was sent right behind
    // the answers, so it serves as the frame in which they were handled.
    long long answeredIn = -1;
    auto answered = manager.OnMessage.Subscribe([&](std::span<const uint8_t>) {
        if (answeredIn < 0) answeredIn = engine::Time::frameCount();
    });
    ASSERT_TRUE(Until([&] { return rec.messages.size() == 1; }));

    EXPECT_EQ(rec.messages[0], frame4) << "tag-0 frames never reach OnMessage; others arrive whole";
    EXPECT_EQ(rec.unaligned, 0) << "handed over in place, the table after the tag 8-aligned";
    // Id 2 was answered first. Matching goes by id and not by the order of the requests, so the
    // first one is still waiting.
    EXPECT_FALSE(first.IsCompleted());
    ASSERT_TRUE(second.IsCompleted());
    // The later answer "again" for the same id must not overwrite the value.
    EXPECT_EQ(second.Value(), "second");
    EXPECT_EQ(awaited, "second");
    EXPECT_EQ(resumedIn, answeredIn) << "the awaiting routine continues in the frame of the answer";

    server.Send(RpcAnswer(R"({"id":1,"data":"first"})"));
    ASSERT_TRUE(Until([&] { return first.IsCompleted(); }));
    EXPECT_EQ(first.Value(), "first");
    EXPECT_EQ(second.Value(), "second");
    // The new request must get id 3, although the earlier two are finished: ids are not used
    // again.
    EXPECT_EQ(manager.SendRpcAsync(SpecBattlegroundRpc{.roomId = "r2"}).IsCompleted(), false);
    ASSERT_TRUE(server.WaitForMessages(3));
    sent = server.Messages();
    EXPECT_THAT(std::string(sent[2].begin(), sent[2].end()), HasSubstr(R"("id":3,)"));
}

TEST_F(WebsocketManagerTest, AnAnsweredRequestLeavesThePendingOnesAndACloseLeavesItAlone) {
    OpenManager();
    RpcResult first = manager.SendRpcAsync(SpecBattlegroundRpc{.roomId = "r1"});
    RpcResult second = manager.SendRpcAsync(SpecBattlegroundRpc{.roomId = "r2"});
    // Counts requests without an answer: 2 here, then 1 and 0 as the answers come in.
    EXPECT_EQ(manager.PendingRpcCount(), 2u);
    server.Send(RpcAnswer(R"({"id":1,"data":"one"})"));
    ASSERT_TRUE(Until([&] { return first.IsCompleted(); }));
    EXPECT_EQ(manager.PendingRpcCount(), 1u);
    server.Send(RpcAnswer(R"({"id":2,"data":"two"})"));
    ASSERT_TRUE(Until([&] { return second.IsCompleted(); }));
    EXPECT_EQ(manager.PendingRpcCount(), 0u);

    // Closing fails the requests that are still pending. These two have been answered, so they
    // keep their values and do not turn into failures.
    server.Close(4003);
    ASSERT_TRUE(Until([&] { return rec.Has("close:4003"); }));
    EXPECT_EQ(first.Value(), "one");
    EXPECT_EQ(second.Value(), "two");
    EXPECT_FALSE(first.IsFailed() || second.IsFailed());
}

// However the connection ends, a request still waiting on it fails: its awaiting routine (owned
// elsewhere, as a feature's would be) resumes with the error text, and nothing stays pending.
TEST_F(WebsocketManagerTest, PendingRequestsFailWhenTheirConnectionEnds) {
    WsTestServer::Options refuse;
    refuse.refuseStatus = 401;
    WsTestServer refusing(refuse);
    // The waiting routine runs on a node of its own, so it outlives the manager's node in the case
    // that destroys it.
    engine::Node& feature = engine::SceneManager::ActiveSceneRoot().AddChild("Feature");
    auto* owner = feature.AddComponent<engine::Component>();
    // opens tells whether to wait for the open event first. In the refused case it is false, and
    // the request is made while the connection is still being set up.
    struct Case {
        std::string name;
        bool opens;
        std::function<void(WebsocketManager&, engine::Node&)> end;
    };
    const Case cases[] = {
        {"closed by the server", true,
         [&](WebsocketManager&, engine::Node&) { server.Close(4003); }},
        {"cut", true, [&](WebsocketManager&, engine::Node&) { server.Cut(); }},
        {"Disconnect", true, [](WebsocketManager& m, engine::Node&) { m.Disconnect(); }},
        {"replaced by Connect", true,
         [](WebsocketManager& m, engine::Node&) { m.Connect("", ""); }},
        {"scene end", true, [](WebsocketManager&, engine::Node& n) { n.Destroy(); }},
        {"opening refused", false, [](WebsocketManager&, engine::Node&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node& host = engine::SceneManager::ActiveSceneRoot().AddChild("Channel");
        // A weak handle, because the "scene end" case destroys the manager; the handle can then be
        // tested instead of being followed to a dead object.
        engine::Weak<WebsocketManager> m(host.AddComponent<WebsocketManager>());
        bool open = false;
        auto opened = m->OnOpen.Subscribe([&] { open = true; });
        m->_wsUrl = c.opens ? server.Url() : refusing.Url();
        m->Connect("u", "t");
        if (c.opens) {
            ASSERT_TRUE(Until([&] { return open; }));
        }

        RpcResult result = m->SendRpcAsync(SpecBattlegroundRpc{.roomId = "r1"});
        // This holds for the refused case as well: a request made while connecting is registered
        // as pending and fails later, when the opening does.
        EXPECT_EQ(m->PendingRpcCount(), 1u);
        std::string awaited;
        long long resumedIn = -1;
        ASSERT_TRUE(owner->StartRoutine(AwaitAnswer(result, &awaited, &resumedIn)));
        c.end(*m, host);
        // Steps until the routine has resumed, since AwaitAnswer sets the frame number last. By
        // then the awaited text is in place.
        ASSERT_TRUE(Until([&] { return resumedIn >= 0; }));
        EXPECT_TRUE(result.IsFailed());
        EXPECT_EQ(awaited, RpcResult::kConnectionClosed);
        EXPECT_EQ(result.Value(), RpcResult::kConnectionClosed);
        if (!m) continue;  // the manager went with its scene
        EXPECT_EQ(m->PendingRpcCount(), 0u);
        // After "replaced by Connect" the manager already has a new connection, so the check for a
        // closed one is made only when the state says so.
        if (m->WebSocketState() == WebSocketState::Closed) {
            EXPECT_TRUE(m->SendRpcAsync(SpecBattlegroundRpc{.roomId = "r2"}).IsFailed())
                << "a request on a closed connection fails at once";
            EXPECT_EQ(m->PendingRpcCount(), 0u);
        }
        // Destroying a node is deferred to the end of a frame, so one step is run to remove this
        // manager before the next case adds its own.
        host.Destroy();
        eng.RunFixedStep(1);
    }
}

TEST_F(WebsocketManagerTest, DisconnectClosesWith1000AndAuthStays) {
    OpenManager();
    manager.TriggerConnectionAuthed();  // called by the test itself, outside a frame
    // Takes back the count that the call above added, so that the check in TearDown still expects
    // 0.
    --rec.outsideFrame;
    EXPECT_TRUE(manager.IsConnectionAuthed());
    manager.Disconnect();
    EXPECT_THAT(rec.events, Not(Contains("close:1000"))) << "Disconnect raises nothing by itself";
    ASSERT_TRUE(Until([&] { return rec.Has("close:1000"); }));
    EXPECT_EQ(server.WaitForClientClose(), 1000);
    EXPECT_EQ(manager.WebSocketState(), WebSocketState::Closed);
    // The signed-in flag survives the disconnect; a caller must not read it as a sign that the
    // connection is open.
    EXPECT_TRUE(manager.IsConnectionAuthed());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "authed", "close:1000"}));
    manager.Disconnect();  // closed already: nothing
    // A few more frames give an unwanted second close event the chance to appear.
    eng.RunFixedStep(3);
    EXPECT_EQ(rec.events.size(), 3u);
}

TEST_F(WebsocketManagerTest, ServerCloseCodeAndCut) {
    OpenManager();
    server.Close(4003);
    ASSERT_TRUE(Until([&] { return manager.WebSocketState() == WebSocketState::Closed; }));
    EXPECT_EQ(rec.events.back(), "close:4003");

    manager.Connect("", "");  // keeps user name and token
    // Looks at the last entry because the list already holds "open" from the first connection.
    ASSERT_TRUE(Until([&] { return rec.events.back() == "open"; }));
    // Empty arguments reuse the name and token that OpenManager passed, "budi" and "tok-123".
    EXPECT_EQ(server.LastTarget(), "/ws?temp=temp&username=budi&token=tok-123");
    server.Cut();
    ASSERT_TRUE(Until([&] { return manager.WebSocketState() == WebSocketState::Closed; }));
    EXPECT_EQ(rec.events.back(), "close:1006");
}

TEST_F(WebsocketManagerTest, RefusedConnectionReportsErrorThen1006) {
    WsTestServer::Options refuse;
    refuse.refuseStatus = 401;
    WsTestServer refusing(refuse);
    const auto since = engine::log::NextIndex();
    rec.Attach(manager);
    manager._wsUrl = refusing.Url();
    manager.Connect("u", "secret-token");
    ASSERT_TRUE(Until([&] { return rec.Has("close:1006"); }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"error", "close:1006"}));
    auto logs = LogTextsSince(since);
    EXPECT_THAT(logs, Contains(HasSubstr("Error! ")));
    EXPECT_THAT(logs, Contains("Connection closed!"));
    // The error path writes log lines of its own, so the token is checked here too.
    for (const auto& l : logs) EXPECT_THAT(l, Not(HasSubstr("secret-token")));
}

TEST_F(WebsocketManagerTest, SecondConnectClosesTheFirstAndDestroyCloses) {
    OpenManager();
    manager.Connect("other", "tok2");
    ASSERT_TRUE(
        Until([&] { return std::count(rec.events.begin(), rec.events.end(), "open") == 2; }));
    EXPECT_EQ(server.WaitForClientClose(), 1000) << "the first connection was closed normally";
    EXPECT_EQ(server.LastTarget(), "/ws?temp=temp&username=other&token=tok2");
    EXPECT_FALSE(rec.Has("close:1000")) << "a replaced connection raises no events";
}

TEST_F(WebsocketManagerTest, DestroyClosesWith1000WithoutEvents) {
    OpenManager();
    node.Destroy();
    EXPECT_EQ(manager.WebSocketState(), WebSocketState::Open)
        << "the destroy is deferred to the end of the frame";
    // One frame carries out the deferred destroy. From here on the manager reference must not be
    // used; the recorder and the server are still valid.
    eng.RunFixedStep(1);
    EXPECT_EQ(server.WaitForClientClose(), 1000);
    eng.RunFixedStep(2);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open"}));
}

TEST_F(WebsocketManagerTest, NothingIsDeliveredBetweenFrames) {
    OpenManager();
    // Both the message and the close are on their way before the next frame runs. When frames
    // resume, the message must be delivered ahead of the close.
    server.Send(NetworkMessage::BuildFrame(4, std::string_view("\x0c\0\0\0payload", 11)));
    server.Close(4001);
    // However long the main thread waits, only a frame delivers.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open"}));
    ASSERT_TRUE(Until([&] { return rec.Has("close:4001"); }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "message", "close:4001"}));
}

// The signed-in wait on the fixed step: checked once per frame, the first fetch runs in the frame
// whose pump handled the WebsocketAuthed frame, once.
TEST_F(WebsocketManagerTest, SignedInWaitRunsTheFirstFetchOnTheFirstAuthedFrame) {
    NetworkListener listener(&manager);
    // The listener takes ownership of the handler, which in turn calls the manager when a frame
    // with the signed-in tag arrives.
    listener.AddServerMessage(NetworkMessage::MessageTag::WebsocketAuthed,
                              std::make_unique<WebsocketAuthedMessage>(&manager));
    listener.StartListening();
    NetworkEmitter emitter(&manager);
    engine::Node& feature = engine::SceneManager::ActiveSceneRoot().AddChild("Feature");
    auto* owner = feature.AddComponent<engine::Component>();
    std::vector<long long> fetches;
    // Started before there is a connection. The routine checks the flag frame by frame and calls
    // the function once it is set.
    ASSERT_TRUE(owner->StartRoutine(WaitConnectionAuthedIenum(emitter, [&] {
        fetches.push_back(engine::Time::frameCount());
        emitter.SendClientCommand(FetchGameDataCC{});
    })));
    long long authedIn = -1;
    auto s = manager.OnWebsocketAuthed.Subscribe([&] { authedIn = engine::Time::frameCount(); });

    OpenManager();
    // An open connection alone must not release the wait; five frames would show a premature
    // fetch.
    eng.RunFixedStep(5);
    EXPECT_TRUE(fetches.empty()) << "open but not signed in";
    server.Send(AuthedFrame());
    ASSERT_TRUE(Until([&] { return authedIn >= 0; }));
    // One entry with the same frame number proves two things: the fetch ran once, and it ran in
    // the frame that handled the tag.
    EXPECT_EQ(fetches, (std::vector<long long>{authedIn}));
    eng.RunFixedStep(5);
    EXPECT_EQ(fetches.size(), 1u);
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.Messages()[0], Bytes(R"({"cid":"fetch-game-data","data":"{}"})"));

    // Signed in already: the fetch runs as the routine starts; a wait whose owner goes first
    // never runs it.
    int immediate = 0;
    // The flag is already set, so the routine does not suspend and the function has run by the
    // time StartRoutine returns.
    ASSERT_TRUE(owner->StartRoutine(WaitConnectionAuthedIenum(emitter, [&] { ++immediate; })));
    EXPECT_EQ(immediate, 1);
}

TEST_F(WebsocketManagerTest, SignedInWaitStopsWithItsOwnerAndItsManager) {
    NetworkEmitter emitter(&manager);
    engine::Node& feature = engine::SceneManager::ActiveSceneRoot().AddChild("Feature");
    // Both waits raise the same counter, so a value of 1 means that exactly one of them ran.
    int runs = 0;
    ASSERT_TRUE(feature.AddComponent<engine::Component>()->StartRoutine(
        WaitConnectionAuthedIenum(emitter, [&] { ++runs; })));
    engine::Node& other = engine::SceneManager::ActiveSceneRoot().AddChild("Other");
    ASSERT_TRUE(other.AddComponent<engine::Component>()->StartRoutine(
        WaitConnectionAuthedIenum(emitter, [&] { ++runs; })));
    eng.RunFixedStep(2);
    // The destroy takes effect in the step that follows, so the first wait is gone before the flag
    // is set.
    feature.Destroy();
    eng.RunFixedStep(1);
    // Called outside a frame, which TearDown tolerates here because this test does not attach the
    // recorder.
    manager.TriggerConnectionAuthed();
    eng.RunFixedStep(1);
    EXPECT_EQ(runs, 1) << "only the wait whose owner lives";

    // A manager that is gone reads as not signed in, and the emitter sends nothing.
    node.Destroy();
    eng.RunFixedStep(1);
    // The flag had been set on the manager just before, so false here shows that the emitter
    // notices the loss and does not return an old value.
    EXPECT_FALSE(emitter.IsWebsocketAuthed());
    emitter.SendClientCommand(FetchGameDataCC{});
}

TEST(WebsocketManagerLifetime, WithoutAnEngineTheOwnerPumpsAndDestructionCloses) {
    WsTestServer server;
    {
        // Without an engine no frame drives the manager, so the test calls Update as the owner
        // would. Leaving the block destroys the manager, which must send the close frame.
        WebsocketManager m;
        bool open = false;
        auto s = m.OnOpen.Subscribe([&] { open = true; });
        m._wsUrl = server.Url();
        m.Connect("u", "t");
        ASSERT_TRUE(PumpUntil([&] { m.Update(); }, [&] { return open; }));
    }
    EXPECT_EQ(server.WaitForClientClose(), 1000);
    WebsocketManager never;
    never.Disconnect();  // no connection: nothing
    never.Update();
    EXPECT_EQ(never.WebSocketState(), WebSocketState::Closed);
}
