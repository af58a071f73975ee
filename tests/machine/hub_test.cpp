// The hub: seeding, the loading indicator, load actions, closes, the back key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "player/user_model.h"
#include "shell/loading_manager.h"
#include "tests/support/game_world.h"

using namespace narvo::test;

// Drives the game scene against a test server and checks the state shared by the whole scene: the
// user counters, the loading, disconnect and quit panels, and the popups the server can raise. A
// GameWorld built with false stays signed out until SignIn is called. Input and frames take effect
// as the world steps, so the tests act, step and then read the node tree. Server messages are
// FlatBuffers tables wrapped with a tag and handed over by Deliver.
TEST(Hub, SeedsFourCountersAndSignsIn) {
    GameWorld w(false);
    Trelvani::UserModel* model = w.hub->UserModel();
    for (const char* key : {"energy", "maxEnergy", "coin", "shield"}) {
        const Trelvani::UserItem* item = nullptr;
        ASSERT_TRUE(static_cast<const Trelvani::UserModel*>(model)->TryGetUserItem(key, item))
            << key;
        EXPECT_EQ(item->Quantity(), 0) << key;
    }
    const Trelvani::UserItem* other = nullptr;
    for (const char* key : {"hammer", "video", "activityPoin"})
        EXPECT_FALSE(static_cast<const Trelvani::UserModel*>(model)->TryGetUserItem(key, other))
            << key;

    EXPECT_TRUE(w.Find("LoadingManager/LoadingPanel")->ActiveSelf());
    ASSERT_TRUE(w.server.WaitForConnection());
    EXPECT_THAT(w.server.LastTarget(), ::testing::HasSubstr("username=kapten"));
    EXPECT_EQ(w.CountCommand("fetch-game-data"), 0) << "nothing is fetched before the sign-in";
    w.SignIn();
    EXPECT_FALSE(w.Find("LoadingManager/LoadingPanel")->ActiveSelf());
    EXPECT_EQ(w.CountCommand("fetch-game-data"), 1);
    EXPECT_EQ(w.CountCommand("check-recharge"), 1);
}

TEST(Hub, LoadActionsAreConsumedOnce) {
    // The list is static, so it must be filled before the world is built. Building the scene
    // empties it, even though this world has not signed in yet.
    Trelvani::GameplayManager::LoadActions = {{"OPEN_SHOP", "paket_pemula_20k"},
                                              {"open_magic", "x"}};
    GameWorld w(false);
    EXPECT_TRUE(Trelvani::GameplayManager::LoadActions.empty());
}

TEST(Hub, CloseCodes) {
    struct Case {
        bool signedIn;
        bool cut;  // drop the connection (1006) instead of closing with 1000
        bool panel;
        bool loading;
    };
    // The back end's close shows the panel whatever its status: a normal close (a proxy, a back
    // end that drains) leaves the scene without its connection just as a cut does.
    const Case cases[] = {
        {true, false, true, false},
        {true, true, true, false},
        {false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.signedIn ? "signed in, " : "connecting, ") +
                     (c.cut ? "1006" : "1000"));
        GameWorld w(c.signedIn);
        ASSERT_TRUE(w.server.WaitForConnection());
        int closes = 0;
        auto sub = w.websocket->OnClose.Subscribe(
            [&](Trelvani::Networking::WebSocketCloseCode) { ++closes; });
        ASSERT_TRUE(w.StepUntil([&] {
            return w.websocket->WebSocketState() == Trelvani::Networking::WebSocketState::Open;
        }));
        // The server takes the connection as its current one a moment after the client sees it
        // open; until then a close request finds nothing to close and is made again.
        for (int attempt = 0; attempt < 20 && closes == 0; ++attempt) {
            if (c.cut)
                w.server.Cut();
            else
                w.server.Close(1000);
            w.StepUntil([&] { return closes > 0; }, std::chrono::milliseconds(500));
        }
        ASSERT_EQ(closes, 1);
        w.Step();
        EXPECT_EQ(w.Find("GameplayManager/DisconnectPanel")->ActiveSelf(), c.panel);
        EXPECT_EQ(w.Find("LoadingManager/LoadingPanel")->ActiveSelf(), c.loading);
        if (c.panel) {
            // The panel's way back is a reload of the game scene, above the loading indicator.
            EXPECT_EQ(w.Tap("GameplayManager/DisconnectPanel/Window/ReconnectButton"),
                      w.Find("GameplayManager/DisconnectPanel/Window/ReconnectButton"));
        }
    }
}

// Only a close this side asked for is quiet: the hub's own disconnect hears its 1000 and shows
// nothing.
TEST(Hub, AClosedAskedForByTheClientIsQuiet) {
    GameWorld w;
    std::vector<int> heard;
    w.hub->GracefullDisconnect(
        [&](Trelvani::Networking::WebSocketCloseCode code) { heard.push_back(int(code)); });
    ASSERT_TRUE(w.StepUntil([&] { return !heard.empty(); }));
    w.Step();
    EXPECT_EQ(heard, std::vector<int>{1000});
    EXPECT_FALSE(w.Find("GameplayManager/DisconnectPanel")->ActiveSelf());
}

TEST(Hub, BackKeyShowsTheQuitPanel) {
    GameWorld w;
    EXPECT_FALSE(w.Find("GameplayManager/QuitPanel")->ActiveSelf());
    // The injected key is seen in the next frame, hence the step. The tap on the close button
    // below runs a frame of its own and needs none.
    engine::Input::InjectKey(SDLK_ESCAPE);
    w.Step();
    EXPECT_TRUE(w.Find("GameplayManager/QuitPanel")->ActiveSelf());
    w.Tap("GameplayManager/QuitPanel/Window/CloseButton");
    EXPECT_FALSE(w.Find("GameplayManager/QuitPanel")->ActiveSelf());
}

TEST(Hub, ServerNoticeShowsInThePopup) {
    GameWorld w;
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateGlobalSimpleNotif(b, b.CreateString("Energi kamu habis.")));
    w.Deliver(Frame(NetworkMessage::MessageTag::GlobalSimpleNotif, b));
    EXPECT_TRUE(w.Find("GeneralPopupManager/Panel")->ActiveSelf());
    EXPECT_EQ(w.Get<engine::Text>("GeneralPopupManager/Panel/Window/Text")->text,
              "Energi kamu habis.");
}

TEST(Hub, AnnouncedRewardShowsUntilThePointerGoesDown) {
    GameWorld w;
    flatbuffers::FlatBufferBuilder b;
    // 25000 comes out as 25.000, grouped with dots, and the item key coin selects the sprite
    // game/coin.
    b.Finish(NetworkMessage::CreateGlobalReward(b, b.CreateString("coin"), 25000,
                                                b.CreateString("Hadiah turnamen")));
    w.Deliver(Frame(NetworkMessage::MessageTag::GlobalReward, b));
    EXPECT_TRUE(w.Find("GeneralRewardManager/Panel")->ActiveSelf());
    EXPECT_EQ(w.Get<engine::Text>("GeneralRewardManager/Panel/Window/BadgeText")->text, "25.000");
    EXPECT_EQ(w.Get<engine::Text>("GeneralRewardManager/Panel/Window/RewardText")->text,
              "Hadiah turnamen");
    EXPECT_EQ(w.Get<engine::Image>("GeneralRewardManager/Panel/Window/ItemImage")->sprite,
              "game/coin");
    w.Wait(1);
    EXPECT_TRUE(w.Find("GeneralRewardManager/Panel")->ActiveSelf());
    engine::Input::PointerDown({30, 1200});
    w.Step();
    engine::Input::PointerUp({30, 1200});
    w.Step();
    EXPECT_FALSE(w.Find("GeneralRewardManager/Panel")->ActiveSelf());

    // A tap whose press and release come within one frame closes it too.
    w.Deliver(Frame(NetworkMessage::MessageTag::GlobalReward, b));
    ASSERT_TRUE(w.Find("GeneralRewardManager/Panel")->ActiveSelf());
    // Both events land before the single step, so the press must be noticed although the pointer
    // is already up when the frame runs.
    engine::Input::Tap({30, 1200});
    w.Step();
    EXPECT_FALSE(w.Find("GeneralRewardManager/Panel")->ActiveSelf());
}

TEST(Hub, TheTapThatAskedForARewardDoesNotCloseItsPanel) {
    // The answer to a claim can arrive within the frame of the tap that sent it; that press came
    // before the panel was ever drawn.
    GameWorld w;
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateGlobalReward(b, b.CreateString("hammer"), 1,
                                                b.CreateString("Hadiah misi")));
    w.server.Send(Frame(NetworkMessage::MessageTag::GlobalReward, b));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // in the receive queue
    engine::Input::Tap({30, 1200});
    w.Step();
    w.Step();
    EXPECT_TRUE(w.Find("GeneralRewardManager/Panel")->ActiveSelf());
    engine::Input::Tap({30, 1200});
    w.Step();
    EXPECT_FALSE(w.Find("GeneralRewardManager/Panel")->ActiveSelf());
}
