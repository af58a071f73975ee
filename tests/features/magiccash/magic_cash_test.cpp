// Magic cash and the daily missions in the game scene: the frames of the back end through the
// dispatcher, the panels' buttons, the announcement's sounds, and the texts the rows show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/magiccash/falling_particles.h"
#include "features/magiccash/magic_cash_manager.h"
#include "features/magiccash/magic_cash_view.h"
#include "features/magiccash/winner_text.h"
#include "features/missions/mission_manager.h"
#include "scene_services/other_profile.h"
#include "tests/support/game_world.h"

namespace {

using narvo::test::Frame;
using narvo::test::GameWorld;
namespace NM = NetworkMessage;

// The tests read this popup for two refusals: claiming missions that are not done yet, and
// pressing the hammer button without a hammer.
constexpr const char* kPopup = "GeneralPopupManager/Panel";
constexpr const char* kPopupText = "GeneralPopupManager/Panel/Window/Text";

// "A/B/C": the first C inside the first B inside the first A, each searched depth-first (the
// scene naming convention), so a path names a node without spelling out every level.
engine::Node* Find(GameWorld& w, const std::string& path) {
    // The walk takes the first match for a name and never backtracks: if the first A holds no B, a
    // second A that does is not tried and the result is null.
    engine::Node* at = &w.Root();
    std::size_t from = 0;
    while (at && from <= path.size()) {
        // When no slash is left, find returns npos and min turns it into the path's length. For
        // "A/BC" the pieces are [0,1) and [2,4), after which from is 5, past the size of 4, and
        // the loop ends.
        const std::size_t slash = std::min(path.find('/', from), path.size());
        at = at->FindDescendant(std::string_view(path).substr(from, slash - from));
        from = slash + 1;
    }
    return at;
}
// Null comes back both for a missing node and for a node without a T, so a null does not tell
// which of the two happened.
template <typename T>
T* Get(GameWorld& w, const std::string& path) {
    engine::Node* n = Find(w, path);
    return n ? n->GetComponent<T>() : nullptr;
}
std::string TextOf(GameWorld& w, const std::string& path) {
    auto* text = Get<engine::Text>(w, path);
    // A missing text gives a placeholder naming the path instead of a crash, so the comparison in
    // the test fails with a message that shows which node was absent.
    return text ? text->text : "<no text at " + path + ">";
}
// ActiveInHierarchy also needs the parents to be active, unlike ActiveSelf. A path that matches
// nothing counts as inactive, so a false result does not prove that the node exists.
bool Active(GameWorld& w, const std::string& path) {
    engine::Node* n = Find(w, path);
    return n && n->ActiveInHierarchy();
}
// A finger on the node's centre (whatever lies on top takes it), then one frame.
void Tap(GameWorld& w, const std::string& path) {
    // The ASSERT leaves this helper but not the test that called it. After a bad path the caller
    // goes on, with no tap made and no frame run.
    engine::Node* n = Find(w, path);
    ASSERT_NE(n, nullptr) << path;
    auto r = n->WorldRect();
    engine::Input::Tap({r.x + r.w / 2, r.y + r.h / 2});
    w.Step();
}

// The hammer count is the one value that varies. The trailing 12345 is what the hammer test later
// expects to read as "12.345" in PointActivityText.
std::vector<uint8_t> HammerFrame(int hammers) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NM::CreatePlayerGameData(b, 5000, 50, 50, 0, 0, hammers, 12345));
    return Frame(NM::MessageTag::PlayerGameData, b);
}

// The tests fill Winner and Notice with brace lists, so the order of the fields is part of their
// use: swapping two strings would still compile and put them in the wrong place.
struct Winner {
    std::string username, detail;
};
struct Notice {
    std::string content, icon, username;
};
std::vector<uint8_t> MagicCashFrame(int amount, const std::vector<Winner>& winners,
                                    const std::vector<Notice>& notices) {
    flatbuffers::FlatBufferBuilder b;
    // FlatBuffers does not allow a string, vector or table to be started while another table is
    // being built. The rows are therefore finished first and kept as offsets, and the outer table
    // is created last.
    std::vector<flatbuffers::Offset<NM::MagicCashWinnerLogs>> w;
    for (const auto& x : winners)
        w.push_back(
            NM::CreateMagicCashWinnerLogs(b, b.CreateString(x.username), b.CreateString(x.detail)));
    std::vector<flatbuffers::Offset<NM::MagicCashNotif>> n;
    for (const auto& x : notices)
        n.push_back(NM::CreateMagicCashNotif(b, b.CreateString(x.content), b.CreateString(x.icon),
                                             b.CreateString(x.username)));
    auto nv = b.CreateVector(n);
    auto wv = b.CreateVector(w);
    // The table takes the notices before the winners, the reverse of this function's own
    // parameters.
    b.Finish(NM::CreateMagicCashData(b, amount, nv, wv));
    return Frame(NM::MessageTag::MagicCashData, b);
}

std::vector<uint8_t> PotFrame(const std::string& item, int amount, const char* code,
                              const std::string& detail) {
    flatbuffers::FlatBufferBuilder b;
    auto i = b.CreateString(item);
    // An offset of 0 leaves the field out of the buffer, so the reader sees no code at all rather
    // than an empty one. The coin prize uses this to check that the code's plate stays hidden.
    flatbuffers::Offset<flatbuffers::String> c = code ? b.CreateString(code) : 0;
    auto d = b.CreateString(detail);
    b.Finish(NM::CreateOpenMagicPotResult(b, i, amount, c, d));
    return Frame(NM::MessageTag::OpenMagicPot, b);
}

// The parameters run video, bajak, spin, but the table wants video, spin, bajak, so the last two
// pairs are swapped in the call. MissionFrame(0, 3, 7, 5, 10, 20, false) writes 0, 3, 10, 20, 7,
// 5, false.
std::vector<uint8_t> MissionFrame(int video, int videoMax, int bajak, int bajakMax, int spin,
                                  int spinMax, bool claimed) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(
        NM::CreatePlayerMissionData(b, video, videoMax, spin, spinMax, bajak, bajakMax, claimed));
    return Frame(NM::MessageTag::PlayerMissionData, b);
}

// ---- Winner texts --------------------------------------------------------------------------

TEST(WinnerText, RowAndHighlightNormalisation) {
    using Trelvani::winner_text::LatestWinnerAmount;
    using Trelvani::winner_text::WinnerContent;
    // Here row is the text expected in the winners list and highlight the one expected beside the
    // big winner. They differ when a valid number follows the prefix: the row keeps "Mendapatkan",
    // the highlight drops it. The prefix with its space is 12 characters, which is why "Hore
    // Mendapatkan 500" loses "Hore Mendapa" and leaves "tkan 500".
    struct Case {
        const char* content;
        const char* row;
        const char* highlight;
    } cases[] = {
        {"Mendapatkan 15000", "Mendapatkan 15.000", "15.000"},
        {"15000", "15.000", "15.000"},
        {"Mendapatkan Pulsa", "Pulsa", "Pulsa"},
        {"Mendapatkan  -2500 ", "Mendapatkan -2.500", "-2.500"},
        {"Mendapatkan +7", "Mendapatkan 7", "7"},
        {" 1234567 ", "1.234.567", "1.234.567"},
        {"Mendapatkan 99999999999", "99999999999", "99999999999"},  // beyond int32
        {"Mendapatkan 12a", "12a", "12a"},
        {"Mendapatkan +-5", "+-5", "+-5"},
        {"Pulsa 10rb", "Pulsa 10rb", "Pulsa 10rb"},
        {"", "", ""},
        // The first 12 characters go, wherever the prefix stands.
        {"Hore Mendapatkan 500", "tkan 500", "tkan 500"},
        // Characters are counted as the back end counts them (UTF-16 units).
        {"Mendapatkän 5 Mendapatkan ", "5 Mendapatkan ", "5 Mendapatkan "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(WinnerContent(c.content), c.row);
        EXPECT_EQ(LatestWinnerAmount(c.content), c.highlight);
    }
}

// ---- Missions ------------------------------------------------------------------------------

TEST(Missions, RowsBarsAndTheClaimFollowEachFrame) {
    GameWorld w;
    auto* manager = w.Root().GetComponentInChildren<Trelvani::MissionManager>(true);
    ASSERT_NE(manager, nullptr);

    // Before any frame the claim shows the popup and sends nothing.
    Tap(w, "MissionManager/MissionIconButton");
    EXPECT_TRUE(w.WaitCommands("fetch-mission", 1));
    w.Wait(0.6);
    EXPECT_TRUE(Active(w, "MissionView/Panel"));
    Tap(w, "MissionView/Panel/PanelContainer/Window/ClaimButton");
    EXPECT_TRUE(Active(w, kPopup));
    EXPECT_EQ(TextOf(w, kPopupText), "Selesaikan semua misi diatas terlebih dahulu untuk claim");
    // A tap goes to whatever lies on top, so the popup has to be closed before the cases below can
    // reach the claim button.
    Tap(w, "GeneralPopupManager/Panel/Window/CloseButton");

    const std::string window = "MissionView/Panel/PanelContainer/Window/";
    // The bars are expected as shares of the target: 4 of 5 gives 0.8, 10 of 20 gives 0.5, and 7
    // of 5 is cut to 5/5 and gives 1. claimShown says whether the button is visible, claimSent
    // whether tapping it sends the command instead of showing the popup.
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        const char *video, *bajak, *spin;
        float bajakBar, spinBar;
        bool claimShown, claimSent;
    } cases[] = {
        {"the video mission does not hold the claim", MissionFrame(1, 3, 5, 5, 20, 20, false),
         "1/3", "5/5", "20/20", 1, 1, true, true},
        {"a raid count above its target", MissionFrame(0, 3, 7, 5, 10, 20, false), "0/3", "5/5",
         "10/20", 1, 0.5f, true, false},
        {"a target of 0 draws an empty bar", MissionFrame(2, 3, 4, 5, 3, 0, false), "2/3", "4/5",
         "0/0", 0.8f, 0, true, false},
        {"claimed", MissionFrame(3, 3, 5, 5, 20, 20, true), "3/3", "5/5", "20/20", 1, 1, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Commands and log lines pile up over the cases, which share one world. Each case notes
        // where it starts and compares only what was added since.
        const int claims = w.CountCommand("claim-mission");
        const std::size_t since = engine::log::NextIndex();
        w.Deliver(c.frame);
        EXPECT_TRUE(w.Logged("player missions!", since));
        EXPECT_EQ(TextOf(w, window + "VideoMission/CounterText"), c.video);
        EXPECT_EQ(TextOf(w, window + "BajakMission/CounterText"), c.bajak);
        EXPECT_EQ(TextOf(w, window + "SpinMission/CounterText"), c.spin);
        const engine::Node* bajakBar = Find(w, window + "BajakMission/BarBack/Bar");
        const engine::Node* spinBar = Find(w, window + "SpinMission/BarBack/Bar");
        ASSERT_TRUE(bajakBar && spinBar);
        // The third case has a spin target of 0, where a plain division of 3 by 0 would put an
        // infinite scale on the bar.
        EXPECT_TRUE(std::isfinite(spinBar->localScale.x));
        EXPECT_FLOAT_EQ(bajakBar->localScale.x, c.bajakBar);
        EXPECT_FLOAT_EQ(spinBar->localScale.x, c.spinBar);
        EXPECT_EQ(Active(w, window + "ClaimButton"), c.claimShown);
        // The count stays at three after each frame, so a new frame must not append missions to
        // the ones already held.
        EXPECT_EQ(manager->Missions().size(), 3u);
        if (c.claimShown) {
            Tap(w, window + "ClaimButton");
            if (c.claimSent) {
                EXPECT_TRUE(w.WaitCommands("claim-mission", claims + 1));
            }
            // WaitCommands shows that the claim arrived. The five extra frames give a second or
            // unwanted claim time to show up before the exact count is taken.
            w.Step(5);
            EXPECT_EQ(w.CountCommand("claim-mission") - claims, c.claimSent ? 1 : 0);
            EXPECT_EQ(Active(w, kPopup), !c.claimSent);
            // A popup left open would lie over the window and could take the next case's tap.
            if (Active(w, kPopup)) Tap(w, "GeneralPopupManager/Panel/Window/CloseButton");
        }
    }
    // The same three missions, updated in place.
    EXPECT_EQ(manager->Missions()[0].missionName, "video");
    // The list keeps bajak before spin, although the frame's table carries spin first.
    EXPECT_EQ(manager->Missions()[1].missionName, "bajak");
    EXPECT_EQ(manager->Missions()[2].missionName, "spin");
}

TEST(Missions, ProgressIsAShareOfTheTargetAndNeverNaN) {
    struct Case {
        int counter, max;
        float progress;
    } cases[] = {{0, 5, 0}, {3, 10, 0.3f}, {5, 5, 1},  {9, 5, 1},
                 {0, 0, 0}, {4, 0, 0},     {-2, 5, 0}, {3, -1, 0}};
    for (const Case& c : cases) {
        Trelvani::Mission m("spin", c.counter, c.max);
        // Normalize caps the counter at the target but does not raise a negative one: 9 of 5
        // becomes 5, while -2 of 5 stays -2 and its progress is held at 0.
        m.Normalize();
        SCOPED_TRACE(std::to_string(c.counter) + "/" + std::to_string(c.max));
        EXPECT_FLOAT_EQ(m.Progress(), c.progress);
        EXPECT_EQ(m.counter, std::min(c.counter, c.max));
        // Completion is judged apart from progress. With 0 of 0 the mission counts as complete
        // although its progress is 0, because the counter has reached the target.
        EXPECT_EQ(m.IsComplete(), c.counter >= c.max);
    }
}

// ---- Magic cash ----------------------------------------------------------------------------

TEST(MagicCash, FramesRebuildTheFeedsAndKeepTheLastHighlight) {
    GameWorld w;
    Tap(w, "MagicCashManager/MagicCashIconButton");
    EXPECT_TRUE(w.WaitCommands("fetch-magic-cash", 1));
    // The first fetch must ask from index 0 in both feeds. The searched text holds backslashes
    // before the quotes because the request is JSON carried as a string inside another JSON
    // message.
    bool indicesZero = false;
    for (const auto& m : w.server.Messages())
        if (std::string(m.begin(), m.end())
                .find("latestWinnerIndex\\\":0,\\\"latestNotifIndex\\\":0") != std::string::npos)
            indicesZero = true;
    EXPECT_TRUE(indicesZero);
    w.Wait(0.6);
    EXPECT_TRUE(Active(w, "MagicCashView/Panel"));

    const std::size_t since = engine::log::NextIndex();
    w.Deliver(MagicCashFrame(1234567, {{"anna", "Mendapatkan 15000"}, {"budi", "50000"}},
                             {{"anna membuka Magic Pot", "coin", "anna"},
                              {"budi membuka Magic Pot", "MagicCash", "budi"}}));
    w.Step();
    EXPECT_TRUE(w.Logged("Magic cash data!", since));
    EXPECT_EQ(TextOf(w, "MagicCashView/MagicCashText"), "1.234.567");
    // The highlight takes the first winner of the frame, anna, and not budi. Her detail is split
    // over two texts: the word stays here and the amount goes to HighlightWinnerAmountText.
    EXPECT_EQ(TextOf(w, "MagicCashView/HighlightWinnerDetailText"),
              "WOW!\nNarvoers: <color=yellow>anna</color>\nMendapatkan");
    EXPECT_EQ(TextOf(w, "MagicCashView/HighlightWinnerAmountText"), "15.000");
    EXPECT_EQ(TextOf(w, "MagicCashWinnerItem#0/UsernameText"), "anna");
    EXPECT_EQ(TextOf(w, "MagicCashWinnerItem#0/ContentText"), "Mendapatkan 15.000");
    EXPECT_EQ(TextOf(w, "MagicCashWinnerItem#1/ContentText"), "50.000");
    EXPECT_EQ(TextOf(w, "MagicCashNotifItem#1/ContentText"), "budi membuka Magic Pot");
    // The row's trigger has to carry the name of its own notice, since it is the link from the row
    // to that player's profile.
    EXPECT_EQ(Get<Trelvani::OtherProfileTrigger>(w, "MagicCashNotifItem#1")->Username(), "budi");
    EXPECT_EQ(Get<Trelvani::OtherProfileTrigger>(w, "MagicCashView/HighlightOtherProfileTrigger")
                  ->Username(),
              "anna");

    // This second frame has no winners and one notice. The old rows must be gone from the tree,
    // not just hidden, while the highlight still shows the earlier 15.000.
    w.Deliver(MagicCashFrame(0, {}, {{"cici membuka Magic Pot", "coin", "cici"}}));
    w.Step();
    EXPECT_EQ(TextOf(w, "MagicCashView/MagicCashText"), "0");
    EXPECT_EQ(Find(w, "MagicCashWinnerItem#0"), nullptr);
    EXPECT_EQ(Find(w, "MagicCashNotifItem#1"), nullptr);
    EXPECT_EQ(TextOf(w, "MagicCashNotifItem#0/ContentText"), "cici membuka Magic Pot");
    EXPECT_EQ(TextOf(w, "MagicCashView/HighlightWinnerAmountText"), "15.000");
    EXPECT_TRUE(Active(w, "MagicCashView/WinnersEmptyText"));
}

TEST(MagicCash, TheHammerButtonOffersTheSixteenPotsOnlyWithAHammer) {
    GameWorld w;
    Tap(w, "MagicCashManager/MagicCashIconButton");
    w.Wait(0.6);
    const std::string hammer = "MagicCashView/Panel/PanelContainer/Window/HammerButton";
    // The -1 stands for no frame delivered, which tests the state before the back end has sent a
    // count. It must come first, because a delivered count would carry over into the later rounds.
    for (int hammers : {-1, 0, 1, 3}) {
        SCOPED_TRACE(hammers);
        if (hammers >= 0) w.Deliver(HammerFrame(hammers));
        Tap(w, hammer);
        EXPECT_EQ(Active(w, "MagicCashView/PickPotsPanel"), hammers >= 1);
        EXPECT_EQ(Active(w, kPopup), hammers < 1);
        if (hammers < 1) {
            EXPECT_EQ(TextOf(w, kPopupText), "Diperlukan 1 Palu untuk membuka Magic Pot");
            Tap(w, "GeneralPopupManager/Panel/Window/CloseButton");
        } else {
            EXPECT_EQ(TextOf(w, "MagicCashView/HammerText"), std::to_string(hammers));
            EXPECT_EQ(TextOf(w, "MagicCashView/PointActivityText"), "12.345");
            // Closing the panel, like closing the popup above, frees the hammer button for the
            // next round's tap.
            Tap(w, "PickPotsPanel/Window/CloseButton");
        }
    }
    auto* view = w.Root().GetComponentInChildren<Trelvani::MagicCashView>(true);
    ASSERT_EQ(view->Pots().size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(Find(w, "MagicPotBtn#" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(Find(w, "MagicPotBtn#16"), nullptr);
    // The pots turn one at a time, every 1.5 s, while the panel's view is enabled.
    w.Wait(6);
    // Six seconds at one turn per 1.5 s make about 4 turns, summed over the pots. The bounds of 3
    // and 5 allow for where in the interval the wait begins.
    int turns = 0;
    for (const auto& pot : view->Pots()) turns += pot.get()->AnimationCount();
    EXPECT_GE(turns, 3);
    EXPECT_LE(turns, 5);
}

TEST(MagicCash, APotOpensAlsoWhileTurningAndItsPrizeIsAnnounced) {
    GameWorld w;
    w.Deliver(HammerFrame(2));
    Tap(w, "MagicCashManager/MagicCashIconButton");
    w.Wait(0.6);
    Tap(w, "MagicCashView/Panel/PanelContainer/Window/HammerButton");
    auto* pot = Get<Trelvani::MagicPotBtn>(w, "MagicPotBtn#3");
    ASSERT_NE(pot, nullptr);
    // The turn is started by hand, so the tap is sure to fall in the middle of it. The two checks
    // before the tap confirm that the pot is still turning and its width has changed.
    pot->PlayAnimation();
    w.Wait(0.3);
    ASSERT_TRUE(pot->IsAnimating());
    EXPECT_NE(pot->node()->localScale.x, 1);
    Tap(w, "MagicPotBtn#3");
    EXPECT_TRUE(w.WaitCommands("open-magic-pot", 1));
    EXPECT_FALSE(Active(w, "MagicCashView/PickPotsPanel"));
    // The tap has closed the panel in mid-turn. The pot must still end up idle at full width, or
    // it would look squeezed the next time the panel opens.
    w.Wait(1.5);
    EXPECT_FALSE(pot->IsAnimating());
    EXPECT_FLOAT_EQ(pot->node()->localScale.x, 1);

    // The fanfare lists the sounds in playing order, the first due 0.3 s after the frame and the
    // next 0.3 s later, so MagicCash has them at 0.3 and 0.6 s. The rain flag also stands for the
    // winner details, which show for the same prize.
    struct Case {
        const char* item;
        const char* code;
        std::vector<std::string> fanfare;
        bool rain;
    } cases[] = {
        {"MagicCash", "MC-RAHASIA9", {"rewardMagicCashSfx", "hooraySfx"}, true},
        {"coin", nullptr, {"rewardOtherSfx"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int fetches = w.CountCommand("fetch-magic-cash");
        const std::size_t logSince = engine::log::NextIndex();
        const std::size_t soundSince = engine::audio::NextSoundIndex();
        const double start = engine::Time::time();
        w.Deliver(PotFrame(c.item, 500, c.code, std::string("Selamat! ") + c.item));
        EXPECT_TRUE(Active(w, "MagicCashRewardView/Panel"));
        EXPECT_EQ(TextOf(w, "MagicCashRewardView/RewardText"), std::string("Selamat! ") + c.item);
        EXPECT_EQ(TextOf(w, "MagicCashRewardView/SecretCodeText"), c.code ? c.code : "");
        // The code's plate only for a prize with a code.
        EXPECT_EQ(Active(w, "MagicCashRewardView/CodePlate"), c.code != nullptr);
        EXPECT_EQ(Active(w, "MagicCashRewardView/MoneyRain"), c.rain);
        EXPECT_EQ(Active(w, "MagicCashRewardView/WinnerDetailInfo"), c.rain);
        EXPECT_TRUE(Active(w, "MagicCashRewardView/Confetti"));
        EXPECT_TRUE(w.WaitCommands("fetch-magic-cash", fetches + 1));
        // One second covers the last fanfare sound at 0.6 s.
        w.Wait(1);
        const auto poof = w.Sounds("poofSfx", soundSince);
        ASSERT_EQ(poof.size(), 1u);
        EXPECT_NEAR(poof[0].time, start, 1e-6);
        for (std::size_t i = 0; i < c.fanfare.size(); ++i) {
            const auto played = w.Sounds(c.fanfare[i], soundSince);
            ASSERT_EQ(played.size(), 1u) << c.fanfare[i];
            // Sounds start on frame boundaries, so one may come up to a frame of 1/60 s away from
            // its due time. The poof gets no such room: it must sound at the very time the prize
            // arrives.
            EXPECT_NEAR(played[0].time - start, 0.3 * double(i + 1), 1.0 / 60 + 1e-6);
            EXPECT_FLOAT_EQ(played[0].volume, 1);
        }
        // Each prize must also stay free of a sound that belongs to the other one.
        EXPECT_TRUE(w.Sounds(c.rain ? "rewardOtherSfx" : "hooraySfx", soundSince).empty());
        EXPECT_TRUE(w.Logged("Open Magic pot data!", logSince));
        EXPECT_TRUE(
            w.Logged(std::string("Open magic pot result: ") + c.item + " 500 Selamat!", logSince));
        if (c.code) {
            // The search starts at index 0, so the code must not appear anywhere in the log,
            // including lines written before this case.
            EXPECT_FALSE(w.Logged(c.code, 0));
        }
        if (c.rain) {
            auto* rain = Get<Trelvani::FallingParticles>(w, "MagicCashRewardView/MoneyRain");
            EXPECT_GT(rain->LiveParticles(), 0u);
        }
        Tap(w, "MagicCashRewardView/Panel/Window/CloseButton");
        EXPECT_FALSE(Active(w, "MagicCashRewardView/Panel"));
        // With the panel closed, Active would be false through the parent alone. ActiveSelf shows
        // that the effect itself was switched off, so the rain of the first prize cannot reappear
        // with the coin that follows.
        EXPECT_FALSE(Find(w, "MagicCashRewardView/Panel/MoneyRain")->ActiveSelf());
        EXPECT_FALSE(Find(w, "MagicCashRewardView/Panel/Confetti")->ActiveSelf());
    }
}

TEST(MagicCash, HadiahkuListsThePrizesAsReceived) {
    GameWorld w;
    Tap(w, "MagicCashManager/MagicCashIconButton");
    w.Wait(0.6);
    Tap(w, "MagicCashView/Panel/PanelContainer/Window/HadiahkuButton");
    EXPECT_TRUE(w.WaitCommands("fetch-hadiahku", 1));
    // Every row needs four strings: title, code, date and status. The player name is the same for
    // all of them. An empty list still writes a vector, of length 0, so the client receives a list
    // without entries and not a missing field.
    auto list = [](std::vector<std::vector<std::string>> rows) {
        flatbuffers::FlatBufferBuilder b;
        std::vector<flatbuffers::Offset<NM::Hadiahku>> entries;
        for (const auto& r : rows)
            entries.push_back(NM::CreateHadiahku(b, b.CreateString("kapten"), b.CreateString(r[0]),
                                                 b.CreateString(r[1]), b.CreateString(r[2]),
                                                 b.CreateString(r[3])));
        b.Finish(NM::CreateHadiahkuData(b, b.CreateVector(entries)));
        return Frame(NM::MessageTag::HadiahkuData, b);
    };
    std::size_t since = engine::log::NextIndex();
    w.Deliver(list({{"Magic Cash Rp 15.000", "MC-AAAA2222", "3 Januari 2027", "baru"},
                    {"Magic Cash Rp 50.000", "MC-BBBB3333", "1 Januari 2027", "selesai"}}));
    EXPECT_TRUE(w.Logged("hadiaku data!", since));
    EXPECT_TRUE(w.Logged("hadiahku data length 2", since));
    EXPECT_FALSE(w.Logged("MC-AAAA2222", since));
    // The rows keep the order and wording of the frame: 3 January stays above 1 January, and the
    // amount arrives with its dots already in place.
    EXPECT_EQ(TextOf(w, "HadiahkuListItem#0/TitleText"), "Magic Cash Rp 15.000");
    EXPECT_EQ(TextOf(w, "HadiahkuListItem#0/CodeText"), "MC-AAAA2222");
    EXPECT_EQ(TextOf(w, "HadiahkuListItem#1/DateText"), "1 Januari 2027");
    EXPECT_EQ(TextOf(w, "HadiahkuListItem#1/StatusText"), "selesai");
    since = engine::log::NextIndex();
    // An empty list after a full one checks that the old rows are removed and the empty notice
    // takes their place.
    w.Deliver(list({}));
    EXPECT_TRUE(w.Logged("hadiahku data length 0", since));
    EXPECT_EQ(Find(w, "HadiahkuListItem#0"), nullptr);
    EXPECT_TRUE(Active(w, "HadiahkuPanel/EmptyText"));
}

}  // namespace
