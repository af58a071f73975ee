/*
 * Tests the recharge countdown from both ends. The fixture connects a real WebSocket client to a
 * local test server, feeds countdown values straight into RechargeData, steps the engine by whole
 * seconds and then reads which commands the server got. The manager hears the class-wide recharge
 * event, counts down, updates its badge and asks for a refresh at zero. The last test covers the
 * way in: it hands built binary frames to a NetworkListener without a socket and checks that the
 * values reach RechargeData and its event.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/gfx/widgets.h"
#include "net/client_commands.h"
#include "net/network_emitter.h"
#include "net/network_listener.h"
#include "net/websocket_manager.h"
#include "player/recharge_data.h"
#include "player/recharge_data_message.h"
#include "player/recharge_manager.h"
#include "player/user_model.h"
#include "schema/frame.h"
#include "schema/network_message_generated.h"
#include "tests/net/ws_test_server.h"

namespace Trelvani {
namespace {

using Networking::NetworkEmitter;
using Networking::WebsocketManager;
using Networking::WebSocketState;

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A recharge badge on a real connection to an in-process WebSocket peer, on the fixed step.
class RechargeTest : public ::testing::Test {
protected:
    void SetUp() override {
        websocket_._wsUrl = server_.Url();
        hook_ = engine_.AddFrameHook(engine::Phase::BeginFrame, [this] { websocket_.Update(); });
        websocket_.Connect("tester", "secret");
        // Frames must be stepped here because the hook above is what drives the socket. The 10000
        // rounds of at least 1 ms bound the wait, so a connection that never opens fails the
        // assertion instead of hanging.
        for (int i = 0; i < 10000 && websocket_.WebSocketState() != WebSocketState::Open; ++i) {
            engine_.StepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(websocket_.WebSocketState(), WebSocketState::Open);
        ASSERT_TRUE(server_.WaitForConnection());

        // Energy below its maximum lets the badge show; a test that needs it full raises energy to
        // 50.
        model_.AddUserItem("energy", 10);
        model_.AddUserItem("maxEnergy", 50);
        engine::Node& node = engine_.Root().AddChild("RechargeManager");
        manager_ = node.AddComponent<RechargeManager>();
        engine::Node& icon = node.AddChild("RechargeIcon");
        icon.SetActive(false);
        manager_->_rechargeIcon = &icon;
        manager_->_countdownText = icon.AddChild("CountdownText").AddComponent<engine::Text>();
        manager_->Construct(&emitter_, &model_);
    }
    // The hook uses websocket_, which is declared after engine_ and so destroyed before it;
    // removing the hook here keeps the engine from calling into a dead object.
    void TearDown() override { engine_.RemoveFrameHook(hook_); }

    void Seconds(int s) { engine_.RunFixedStep(60 * s); }
    std::string BadgeText() const { return manager_->_countdownText->text; }
    bool BadgeShown() const { return manager_->_rechargeIcon->ActiveSelf(); }

    // The commands the client sent since the last call, in order. A marker command goes out
    // last and the peer's record is read once the marker has arrived; the socket keeps the order
    // of writes, so nothing sent before the marker can be missing.
    std::vector<std::string> SentCommands() {
        emitter_.SendClientCommand(Networking::FetchGameDataCC{});
        ++markers_;
        std::vector<std::string> all;
        for (int attempt = 0; attempt < 10000; ++attempt) {
            // The server's record is read from the start on each attempt, so both the list and the
            // marker count are rebuilt.
            all.clear();
            std::size_t markers = 0;
            for (auto& m : server_.Messages()) {
                const std::string t = Text(m);
                if (t.find("\"fetch-game-data\"") != std::string::npos)
                    ++markers;
                else
                    all.push_back(
                        t.find("\"check-recharge\"") != std::string::npos ? "check-recharge" : t);
            }
            // markers_ counts the markers of all calls so far, since older ones stay in the
            // record: the second call waits for two.
            if (markers == markers_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Returns what lies beyond the commands handed out earlier. min keeps the start inside the
        // list if the wait ran out before everything had arrived.
        std::vector<std::string> fresh(all.begin() + std::min(seen_, all.size()), all.end());
        seen_ = all.size();
        return fresh;
    }

    narvo::test::WsTestServer server_;
    engine::Engine engine_;
    engine::HookId hook_ = 0;
    WebsocketManager websocket_;
    NetworkEmitter emitter_{&websocket_};
    UserModel model_;
    RechargeData rechargeData_;
    RechargeManager* manager_ = nullptr;
    std::size_t markers_ = 0;
    std::size_t seen_ = 0;
};

TEST_F(RechargeTest, CountsDownOncePerSecondThenAsksOnce) {
    EXPECT_TRUE(manager_->RefreshOnProgress());  // waiting for the first frame
    rechargeData_.SetCountdown(3);
    EXPECT_TRUE(BadgeShown());
    EXPECT_FALSE(manager_->RefreshOnProgress());
    engine_.RunFixedStep(59);
    EXPECT_EQ(BadgeText(), "");  // not before a full second
    const struct {
        const char* text;
        int countdown;
    } steps[] = {
        {"+5 energy dalam 00:03", 2}, {"+5 energy dalam 00:02", 1}, {"+5 energy dalam 00:01", 0}};
    engine_.RunFixedStep(1);
    // The text shows the value before the decrement, so at 00:03 the stored countdown is already
    // 2, and 00:01 comes with the 0 that triggers the refresh.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (i > 0) Seconds(1);
        EXPECT_EQ(BadgeText(), steps[i].text);
        EXPECT_EQ(manager_->Countdown(), steps[i].countdown);
    }
    EXPECT_FALSE(BadgeShown());  // the refresh hides it
    EXPECT_TRUE(manager_->RefreshOnProgress());
    Seconds(5);  // no answer: nothing more is sent
    EXPECT_EQ(SentCommands(), (std::vector<std::string>{"check-recharge"}));
    EXPECT_FALSE(BadgeShown());
    EXPECT_EQ(BadgeText(), "+5 energy dalam 00:01");
}

TEST_F(RechargeTest, ANewFrameRestartsTheCount) {
    rechargeData_.SetCountdown(5);
    Seconds(2);
    EXPECT_EQ(BadgeText(), "+5 energy dalam 00:04");
    // The count stood at 3 here and is dropped for 10. One second shows 00:10, four more show
    // 00:06 and leave 5 to go, so the request goes out 10 seconds after this frame.
    rechargeData_.SetCountdown(10);
    Seconds(1);
    EXPECT_EQ(BadgeText(), "+5 energy dalam 00:10");
    Seconds(4);
    EXPECT_EQ(BadgeText(), "+5 energy dalam 00:06");
    EXPECT_EQ(manager_->Countdown(), 5);
    EXPECT_TRUE(SentCommands().empty());  // nothing was asked in between
    Seconds(5);
    EXPECT_EQ(SentCommands(), (std::vector<std::string>{"check-recharge"}));
}

TEST_F(RechargeTest, BadgeFollowsTheEnergyAtEachStepWhileTheCountGoesOn) {
    rechargeData_.SetCountdown(4);
    EXPECT_TRUE(BadgeShown());         // shown on the frame, before the energy is looked at
    model_.AddUserItem("energy", 50);  // full
    Seconds(1);
    EXPECT_FALSE(BadgeShown());
    EXPECT_EQ(BadgeText(), "+5 energy dalam 00:04");
    Seconds(1);
    EXPECT_FALSE(BadgeShown());
    EXPECT_EQ(BadgeText(), "+5 energy dalam 00:03");
    model_.AddUserItem("energy", 49);
    Seconds(1);
    EXPECT_TRUE(BadgeShown());
    EXPECT_EQ(BadgeText(), "+5 energy dalam 00:02");
}

TEST_F(RechargeTest, FramesOfZeroAskAtOnceEveryTime) {
    const int cases[] = {0, -5, 0};
    for (int countdown : cases) {
        // Shown again by hand, so each round proves that its own frame hides the badge.
        manager_->_rechargeIcon->SetActive(true);
        rechargeData_.SetCountdown(countdown);
        EXPECT_FALSE(BadgeShown()) << countdown;
        EXPECT_TRUE(manager_->RefreshOnProgress());
    }
    // Two more seconds must add no request beyond the three, and with no counting step the text
    // stays empty.
    Seconds(2);
    EXPECT_EQ(SentCommands(),
              (std::vector<std::string>{"check-recharge", "check-recharge", "check-recharge"}));
    EXPECT_EQ(BadgeText(), "");
}

TEST_F(RechargeTest, DestroyedManagerStopsListening) {
    rechargeData_.SetCountdown(2);
    engine::DestroyImmediate(manager_->node());
    manager_ = nullptr;
    // An absolute 0 works because the manager was the only subscriber in this test.
    EXPECT_EQ(RechargeData::OnRechargeDataChanged.Count(), 0u);
    // A live manager would ask at once on 0, and the 3 seconds also outlast the earlier countdown
    // of 2, so silence rules out both paths.
    rechargeData_.SetCountdown(0);
    Seconds(3);
    EXPECT_TRUE(SentCommands().empty());
}

// The frame handler, through the dispatcher: tag 6 with a RechargeEnergyData table.
TEST(RechargeDataHandler, FramesReachTheRechargeData) {
    RechargeData data;
    std::vector<int> heard;
    auto sub = RechargeData::OnRechargeDataChanged.Subscribe([&](int c) { heard.push_back(c); });
    // No socket is needed, as the frames are passed to HandleOnMessage directly.
    Networking::NetworkListener listener(nullptr);
    ASSERT_TRUE(listener.On<NetworkMessage::MessageTag::RechargeEnergyData>(
        Networking::RechargeDataHandler{&data}));
    struct Case {
        bool withField;
        int countdown;
        int expected;
    };
    // The third row leaves the field out of the table, which a FlatBuffers reader sees as the
    // default 0. A negative value must pass through unchanged.
    const Case cases[] = {{true, 300, 300}, {true, 300, 300}, {false, 0, 0}, {true, -1, -1}};
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(c.withField ? NetworkMessage::CreateRechargeEnergyData(fbb, c.countdown)
                               : NetworkMessage::CreateRechargeEnergyData(fbb));
        const std::size_t logsBefore = engine::log::NextIndex();
        listener.HandleOnMessage(NetworkMessage::BuildFrame(
            6, std::span<const uint8_t>(fbb.GetBufferPointer(), fbb.GetSize())));
        EXPECT_EQ(data.Countdown(), c.expected);
        bool logged = false;
        for (auto& line : engine::log::LinesSince(logsBefore))
            logged |= line.text == "player recharge data changed!";
        EXPECT_TRUE(logged);
    }
    EXPECT_EQ(heard, (std::vector<int>{300, 300, 0, -1}));  // the same value is announced again
}

}  // namespace
}  // namespace Trelvani
