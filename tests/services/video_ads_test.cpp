// Rewarded videos in the shipped game scene, on the local ad service: the button's states, the
// claim only after a watched ad, the "video" count rule.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "features/videoads/video_ads_manager.h"
#include "services/ads/local_ad_service.h"
#include "tests/support/game_world.h"

namespace {

using Trelvani::VideoAdsManager;
using Trelvani::Ads::ShowCompletionState;

constexpr const char* kManager = "Deck/VideoAdsManager";
constexpr const char* kButton = "Deck/VideoAdsManager/ShowAdButton";

// Builds the player data message as the back end would send it. Only `video` differs between
// cases; the other values are fixed.
std::vector<uint8_t> VideoFrame(int video) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreatePlayerGameData(b, 1000, 50, 50, 0, video, 1, 0));
    return narvo::test::Frame(NetworkMessage::MessageTag::PlayerGameData, b);
}

TEST(VideoAds, WatchedAdClaimsOnceAndSkippedAdNothing) {
    narvo::test::GameWorld w;
    auto* button = w.Get<engine::Button>(kButton);
    ASSERT_NE(button, nullptr);
    w.Wait(1.0);
    ASSERT_TRUE(button->interactable);
    const std::size_t since = engine::log::NextIndex();

    ASSERT_NE(w.Tap(kButton), nullptr);
    EXPECT_FALSE(button->interactable);
    ASSERT_NE(w.Find("LocalAdView"), nullptr);
    EXPECT_FALSE(w.Find("LocalAdView/CloseAdButton")->ActiveSelf());
    w.Wait(Trelvani::Ads::kLocalAdSeconds + 0.1);
    ASSERT_TRUE(w.Find("LocalAdView/CloseAdButton")->ActiveInHierarchy());
    ASSERT_NE(w.Tap("LocalAdView/CloseAdButton"), nullptr);
    w.Step();
    EXPECT_EQ(w.Find("LocalAdView"), nullptr);
    ASSERT_TRUE(w.WaitCommands("claim-video", 1));
    w.Wait(1.0);
    EXPECT_TRUE(button->interactable);

    // A skipped ad: no claim and no new load from the manager; the button is off until the
    // service offers the unused video again. The click, bound once, starts one show.
    ASSERT_NE(w.Tap(kButton), nullptr);
    const std::size_t skipped = engine::log::NextIndex();
    ASSERT_NE(w.Tap("LocalAdView/SkipAdButton"), nullptr);
    w.Step();
    EXPECT_EQ(w.Find("LocalAdView"), nullptr);
    EXPECT_FALSE(button->interactable);
    w.Wait(Trelvani::Ads::kLocalLoadMs / 1000.0 + 0.1);
    EXPECT_TRUE(button->interactable);
    EXPECT_FALSE(w.Logged("Loading Ad: ", skipped));
    EXPECT_EQ(w.CountCommand("claim-video"), 1);
    // The marker: a completed show arrives after anything the skip might have sent.
    auto* manager = w.Get<VideoAdsManager>(kManager);
    manager->OnShowComplete(manager->AdUnitId(), ShowCompletionState::Completed);
    ASSERT_TRUE(w.WaitCommands("claim-video", 2));
    w.Step(5);
    EXPECT_EQ(w.CountCommand("claim-video"), 2);
    EXPECT_FALSE(w.Logged("Error showing Ad Unit", since));
}

TEST(VideoAds, OnlyACompletedShowOfItsOwnAdUnitIsClaimed) {
    narvo::test::GameWorld w;
    auto* manager = w.Get<VideoAdsManager>(kManager);
    ASSERT_NE(manager, nullptr);
    // The calls that must be ignored come first: a completed show of another ad unit, then its own
    // unit skipped and unknown. The valid one comes last, so once its claim is seen, a wrong one
    // would have been sent already.
    manager->OnShowComplete("interstitialVideo", ShowCompletionState::Completed);
    manager->OnShowComplete(manager->AdUnitId(), ShowCompletionState::Skipped);
    manager->OnShowComplete(manager->AdUnitId(), ShowCompletionState::Unknown);
    manager->OnShowComplete(manager->AdUnitId(), ShowCompletionState::Completed);
    ASSERT_TRUE(w.WaitCommands("claim-video", 1));
    w.Step(5);
    EXPECT_EQ(w.CountCommand("claim-video"), 1);
}

TEST(VideoAds, TwentyVideosHideTheButtonForGood) {
    struct Case {
        int video;
        bool shown;
    };
    // The limit lies between 19 and 20: at 19 the button still shows, at 20 it is hidden, and
    // higher counts such as 25 hide it too.
    const Case cases[] = {{0, true}, {19, true}, {20, false}, {25, false}};
    for (const Case& c : cases) {
        // Hiding lasts for the life of a world, so each case needs a new one.
        narvo::test::GameWorld w;
        w.Deliver(VideoFrame(c.video));
        w.Step();
        EXPECT_EQ(w.Find(kButton)->ActiveSelf(), c.shown) << c.video;
        EXPECT_EQ(w.Get<VideoAdsManager>(kManager)->VideoCount(), c.video);
        // A later count of 0 must change nothing: after 20 the button stays hidden, after 19 it
        // stays shown.
        w.Deliver(VideoFrame(0));
        w.Step();
        EXPECT_EQ(w.Find(kButton)->ActiveSelf(), c.shown) << c.video << " then 0";
    }
}

}  // namespace
