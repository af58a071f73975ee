// Pending rewards and the follow reward in the game scene: the list that keeps each id once, the
// claim that shows the next reward at once, and the follow button whose claim waits for the
// player's return to the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/platform.h"
#include "engine/gfx/widgets.h"
#include "features/onetime/onetime_reward_manager.h"
#include "features/userrewards/user_rewards_manager.h"
#include "scenes/game_assets.h"
#include "tests/support/game_world.h"

namespace {

using narvo::test::Frame;
using narvo::test::GameWorld;
using Trelvani::OnetimeRewardManager;
using Trelvani::UserRewardsManager;
using Trelvani::UserRewardsView;

constexpr const char* kPanel = "UserRewardsManager/UserRewardsView/Panel";
constexpr const char* kClaim = "UserRewardsManager/UserRewardsView/Panel/Window/ClaimButton";
constexpr const char* kBadge = "Deck/UserRewardsButton/CountBadge";
constexpr const char* kFollow = "Deck/OnetimeRewardManager/FollowIGRewardButton";

struct Entry {
    int id;
    std::string item;
    int amount;
    std::string detail;
};

std::vector<uint8_t> RewardsFrame(const std::vector<Entry>& entries) {
    flatbuffers::FlatBufferBuilder b;
    std::vector<flatbuffers::Offset<NetworkMessage::UserReward>> rows;
    for (const Entry& e : entries)
        rows.push_back(NetworkMessage::CreateUserReward(b, e.id, b.CreateString(e.item), e.amount,
                                                        b.CreateString(e.detail), 99));
    b.Finish(NetworkMessage::CreateUserRewardsData(b, b.CreateVector(rows)));
    return Frame(NetworkMessage::MessageTag::UserRewardsData, b);
}

std::vector<uint8_t> ClaimedFrame(const std::vector<std::string>& names) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateUserOnetimeRewardData(b, b.CreateVectorOfStrings(names)));
    return Frame(NetworkMessage::MessageTag::UserOnetimeRewardData, b);
}

std::vector<int> Ids(const UserRewardsManager& m) {
    std::vector<int> ids;
    for (const auto& r : m.UserRewards()) ids.push_back(r.id);
    return ids;
}

bool HasMessage(GameWorld& w, const std::string& text) {
    for (const auto& m : w.server.Messages())
        if (std::string(m.begin(), m.end()) == text) return true;
    return false;
}

TEST(UserRewards, FetchedOnceSignedInAndEachIdKeptOnceInArrivalOrder) {
    GameWorld w;
    ASSERT_TRUE(w.WaitCommands("fetch-rewards", 1));
    auto* manager = w.Root().GetComponentInChildren<UserRewardsManager>(true);
    auto* view = w.Root().GetComponentInChildren<UserRewardsView>(true);
    ASSERT_TRUE(manager && view);

    // The same id twice in one frame and again in the next; a later id goes behind it.
    w.Deliver(RewardsFrame({{7, "coin", 1500, "Hadiah login harian"}, {7, "coin", 1, "x"}}));
    w.Deliver(RewardsFrame({{7, "coin", 1500, "Hadiah login harian"}}));
    w.Deliver(RewardsFrame({{8, "shield", 1, "Hadiah misi"}}));
    EXPECT_EQ(Ids(*manager), (std::vector<int>{7, 8}));
    ASSERT_TRUE(w.Find(kPanel)->ActiveSelf());
    EXPECT_EQ(view->CurrentRewardId(), 7);
    EXPECT_EQ(w.Get<engine::Text>(std::string(kPanel) + "/Window/BadgeText")->text, "1.500");
    EXPECT_EQ(w.Get<engine::Text>(std::string(kPanel) + "/Window/RewardText")->text,
              "Hadiah login harian");
    EXPECT_EQ(w.Get<engine::Image>(std::string(kPanel) + "/Window/ItemImage")->sprite, "game/coin");
    EXPECT_TRUE(w.Find(kBadge)->ActiveSelf());
    EXPECT_EQ(w.Get<engine::Text>(std::string(kBadge) + "/CountText")->text, "2");

    // Claiming 7 sends its id and shows 8 at once, without waiting for an answer.
    w.Tap(kClaim);
    EXPECT_EQ(Ids(*manager), (std::vector<int>{8}));
    EXPECT_TRUE(w.Find(kPanel)->ActiveSelf());
    EXPECT_EQ(view->CurrentRewardId(), 8);
    EXPECT_EQ(w.Get<engine::Image>(std::string(kPanel) + "/Window/ItemImage")->sprite,
              "game/shield_icon");
    ASSERT_TRUE(w.WaitCommands("claim-reward", 1));
    EXPECT_TRUE(HasMessage(w, R"({"cid":"claim-reward","data":"{\"rewardId\":7}"})"));

    // The last one closes the panel and leaves no reward on show.
    w.Tap(kClaim);
    ASSERT_TRUE(w.WaitCommands("claim-reward", 2));
    EXPECT_TRUE(HasMessage(w, R"({"cid":"claim-reward","data":"{\"rewardId\":8}"})"));
    EXPECT_TRUE(manager->UserRewards().empty());
    EXPECT_FALSE(w.Find(kPanel)->ActiveSelf());
    EXPECT_EQ(view->CurrentRewardId(), 0);
    EXPECT_FALSE(w.Find(kBadge)->ActiveSelf());

    // A frame that still lists a claimed reward (its claim never arrived) brings it back.
    w.Deliver(RewardsFrame({{8, "shield", 1, "Hadiah misi"}}));
    EXPECT_EQ(Ids(*manager), (std::vector<int>{8}));
    EXPECT_TRUE(w.Find(kPanel)->ActiveSelf());
    EXPECT_EQ(w.CountCommand("fetch-rewards"), 1);
}

TEST(UserRewards, AnEmptyFrameClosesThePanelAndTheDeckButtonReopensIt) {
    GameWorld w;
    auto* manager = w.Root().GetComponentInChildren<UserRewardsManager>(true);
    ASSERT_TRUE(manager);
    w.Deliver(RewardsFrame({}));
    EXPECT_FALSE(w.Find(kPanel)->ActiveSelf());
    EXPECT_FALSE(w.Find(kBadge)->ActiveSelf());

    // With none waiting the button says so.
    w.Tap("Deck/UserRewardsButton");
    EXPECT_TRUE(w.Find("GeneralPopupManager/Panel")->ActiveSelf());
    EXPECT_EQ(w.Get<engine::Text>("GeneralPopupManager/Panel/Window/Text")->text,
              "Belum ada hadiah yang bisa diambil.");
    w.Tap("GeneralPopupManager/Panel/Window/CloseButton");

    // An empty frame keeps what is pending and shows it; closed, the button brings it back.
    w.Deliver(RewardsFrame({{3, "hammer", 2, "Hadiah event"}}));
    w.Deliver(RewardsFrame({}));
    EXPECT_EQ(Ids(*manager), (std::vector<int>{3}));
    ASSERT_TRUE(w.Find(kPanel)->ActiveSelf());
    w.Tap(std::string(kPanel) + "/Window/CloseButton");
    EXPECT_FALSE(w.Find(kPanel)->ActiveSelf());
    EXPECT_EQ(Ids(*manager), (std::vector<int>{3}));
    w.Tap("Deck/UserRewardsButton");
    EXPECT_TRUE(w.Find(kPanel)->ActiveSelf());
    EXPECT_EQ(w.Get<engine::Text>(std::string(kPanel) + "/Window/BadgeText")->text, "2");
    EXPECT_EQ(w.CountCommand("claim-reward"), 0);
}

TEST(OnetimeReward, FollowButtonFollowsTheClaimedNames) {
    GameWorld w;
    ASSERT_TRUE(w.WaitCommands("fetch-onetime-reward", 1));
    EXPECT_FALSE(w.Find(kFollow)->ActiveSelf());
    struct Case {
        std::vector<std::string> claimed;
        bool shown;
    };
    const Case cases[] = {
        {{}, true},
        {{"FollowIG"}, false},
        {{"followig"}, true},  // the name matches in its own letter case only
        {{"Other", "FollowIG"}, false},
        {{"Other"}, true},
    };
    for (const Case& c : cases) {
        w.Deliver(ClaimedFrame(c.claimed));
        EXPECT_EQ(w.Find(kFollow)->ActiveSelf(), c.shown) << c.claimed.size();
    }
}

TEST(OnetimeReward, OneClaimPerTapOnTheNextFocusGain) {
    GameWorld w;
    auto* manager = w.Root().GetComponentInChildren<OnetimeRewardManager>(true);
    ASSERT_TRUE(manager);
    // The page address is read at the tap; the process-wide configuration gets its old one back.
    auto& instagramUrl = Trelvani::Assets().mainConfig.instagramUrl;
    struct Restore {
        std::string& field;
        std::string old;
        ~Restore() { field = old; }
    } restore{instagramUrl, instagramUrl};
    instagramUrl = "https://www.instagram.com/narvo.game/";
    w.Deliver(ClaimedFrame({}));
    ASSERT_TRUE(w.Find(kFollow)->ActiveSelf());

    // Focus gains with nothing queued send nothing.
    engine::platform::RaiseFocus(true);
    engine::platform::RaiseFocus(true);
    w.Step(5);

    engine::platform::ClearOpenedUrls();
    w.Tap(kFollow);
    EXPECT_EQ(engine::platform::OpenedUrls(),
              (std::vector<std::string>{"https://www.instagram.com/narvo.game/"}));
    EXPECT_FALSE(w.Find(kFollow)->ActiveSelf());
    EXPECT_EQ(manager->Que().size(), 1u);

    // Losing focus does nothing; the first gain claims, the second finds the queue empty.
    engine::platform::RaiseFocus(false);
    EXPECT_EQ(manager->Que().size(), 1u);
    engine::platform::RaiseFocus(true);
    engine::platform::RaiseFocus(true);
    EXPECT_TRUE(manager->Que().empty());
    ASSERT_TRUE(w.WaitCommands("claim-onetime-reward", 1));
    w.Step(10);
    EXPECT_EQ(w.CountCommand("claim-onetime-reward"), 1);
    EXPECT_TRUE(
        HasMessage(w, R"({"cid":"claim-onetime-reward","data":"{\"rewardName\":\"FollowIG\"}"})"));
}

}  // namespace
