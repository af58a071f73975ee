// The raid panel, the shield icons, the coin counter and the lamps, in the game scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "machine/bajak_view.h"
#include "player/coin_view.h"
#include "player/shield_view.h"
#include "player/user_model.h"
#include "tests/support/game_world.h"

using namespace narvo::test;

namespace {

// Checks how results reach the screen and the speakers: a raid spin opens a timed panel, item
// changes in the user model redraw the shield icons and the coin text, and the lamps run on their
// own clock. The tests advance the scene with Wait and compare engine times with a tolerance of a
// frame or two. Sounds are read from a running record by index, so a test first notes the next
// index and then counts only what came after it.
std::string Text(GameWorld& w, const std::string& path) { return w.Get<engine::Text>(path)->text; }

std::vector<bool> Shields(GameWorld& w) {
    std::vector<bool> out;
    for (int i = 0; i < 3; ++i)
        out.push_back(w.Find("TopBar/ShieldView/Shields#" + std::to_string(i))->ActiveSelf());
    return out;
}

}  // namespace

TEST(BajakView, TextsStripAndSounds) {
    struct Case {
        bool success;
        int amount;
        int multiplier;
        std::string result;
        std::string icon;
        std::string strip;
        std::string endSound;
    };
    // The multiplier only adds a suffix: 15000 with 2 reads 15.000 Coin! and then X2, with the
    // amount left undoubled. A failed raid names the defender's shield instead of an amount and
    // swaps icon, strip and closing sound.
    const Case cases[] = {
        {true, 15000, 1, "Berhasil membajak\n15.000 Coin!", "game/coinbag",
         "game/raid_strip_success", "winSfx"},
        {true, 15000, 2, "Berhasil membajak\n15.000 Coin!   X2", "game/coinbag",
         "game/raid_strip_success", "winSfx"},
        {false, 0, 1, "Gagal bajak\nsiti memiliki perisai", "game/shield_icon",
         "game/raid_strip_failed", "lsoeSfx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        GameWorld w;
        const std::size_t sounds = engine::audio::NextSoundIndex();
        w.Deliver(SpinFrame({"steal", "steal", "steal"}, "steal", 500, c.multiplier,
                            Raid{"siti", c.success, c.amount}));
        w.StepUntil([&] { return !w.machine->IsSpinning(); });
        // Zero point for the timing below: the panel is up in the frame in which the spin is seen
        // to end.
        const double shown = engine::Time::time();
        auto* view = w.Root().GetComponentInChildren<Trelvani::BajakView>(true);
        ASSERT_TRUE(w.Find("BajakView/Panel")->ActiveSelf());
        EXPECT_EQ(Text(w, "BajakView/Panel/BottomPanel/ResultText"), c.result);
        EXPECT_EQ(Text(w, "BajakView/Panel/AttackerCard/AttackerText"), "kapten");
        EXPECT_EQ(Text(w, "BajakView/Panel/DefenderCard/DefenderText"), "siti");
        EXPECT_EQ(w.Get<engine::Image>("BajakView/Panel/BottomPanel/BottomIconImage")->sprite,
                  c.icon);
        EXPECT_EQ(w.Get<engine::Image>("BajakView/Panel/BottomPanel/BottomPanelImage")->sprite,
                  c.strip);
        EXPECT_EQ(w.audio->PauseCounter(), 1);
        EXPECT_TRUE(engine::audio::Music().IsPaused());

        // Cards out of view at first, at rest when the sequence ends.
        const float attackerRest = w.Find("BajakView/Panel/AttackerCard")->anchoredPosition.x + 600;
        w.Wait(1.5);
        EXPECT_FALSE(view->CanClose());
        w.Tap("BajakView/Panel/CloseButton");
        EXPECT_TRUE(w.Find("BajakView/Panel")->ActiveSelf())
            << "closing is refused while the sequence plays";
        // The rest position is 600 units further along x than where the card first stood. Reaching
        // it by now, while closing is still refused, shows that the slide ends before the sequence
        // does.
        EXPECT_NEAR(w.Find("BajakView/Panel/AttackerCard")->anchoredPosition.x, attackerRest, 1e-3);
        w.Wait(1.5);
        EXPECT_TRUE(view->CanClose());
        EXPECT_EQ(w.Sounds("wooshSfx", sounds).size(), 2u);
        EXPECT_EQ(w.Sounds("drumRoll", sounds).size(), 1u);
        auto end = w.Sounds(c.endSound, sounds);
        ASSERT_EQ(end.size(), 1u);
        // The closing sound is due 2.6 s after the panel, within two frames (about 0.033 s). The
        // two waits of 1.5 s pass that moment, which is why it can be counted here.
        EXPECT_NEAR(end[0].time - shown, 2.6, 2.0 / 60);
        EXPECT_FALSE(w.Find("BajakView/Panel/BottomPanel/VipRewardIcon")->ActiveSelf());

        w.Tap("BajakView/Panel/CloseButton");
        EXPECT_FALSE(w.Find("BajakView/Panel")->ActiveSelf());
        EXPECT_EQ(Text(w, "BajakView/Panel/BottomPanel/ResultText"), "");
        EXPECT_EQ(w.audio->PauseCounter(), 0) << "music resumed once";
        EXPECT_FALSE(engine::audio::Music().IsPaused());
    }
}

// AddUserItem sets the quantity and does not sum: after 2, 5 and 4, a call with 1 leaves one icon.
TEST(ShieldView, PopInsAndLosses) {
    GameWorld w;
    Trelvani::UserModel* model = w.hub->UserModel();
    const std::size_t sounds = engine::audio::NextSoundIndex();
    const double start = engine::Time::time();

    // 0 -> 2: one icon every half second, each with its sound at volume 2.
    model->AddUserItem("shield", 2);
    EXPECT_EQ(Shields(w), (std::vector<bool>{false, false, false}));
    w.Wait(0.5);
    EXPECT_EQ(Shields(w), (std::vector<bool>{true, false, false}));
    w.Wait(0.5);
    EXPECT_EQ(Shields(w), (std::vector<bool>{true, true, false}));
    auto placed = w.Sounds("shieldPlacementSfx", sounds);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NEAR(placed[0].time - start, 0.5, 1.5 / 60);
    EXPECT_NEAR(placed[1].time - start, 1.0, 1.5 / 60);
    EXPECT_FLOAT_EQ(placed[0].volume, 2.0f);
    // The icon pops in from 1.8 times its size.
    EXPECT_FLOAT_EQ(w.Find("TopBar/ShieldView/Shields#1")->localScale.x, 1.8f);
    w.Wait(0.4);
    EXPECT_NEAR(w.Find("TopBar/ShieldView/Shields#1")->localScale.x, 1.0f, 1e-4);

    // 2 -> 5: the third pops in; the count is capped at 3, so 4 changes nothing on screen.
    auto* view = w.Root().GetComponentInChildren<Trelvani::ShieldView>(true);
    model->AddUserItem("shield", 5);
    EXPECT_EQ(view->ShieldCount(), 3);
    w.Wait(0.5);
    EXPECT_EQ(Shields(w), (std::vector<bool>{true, true, true}));
    model->AddUserItem("shield", 4);
    w.Wait(1);
    EXPECT_EQ(Shields(w), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(w.Sounds("shieldPlacementSfx", sounds).size(), 3u);

    // 3 -> 1: at once, no sound.
    model->AddUserItem("shield", 1);
    EXPECT_EQ(Shields(w), (std::vector<bool>{true, false, false}));
    // Longer than the half-second step, so a placement still pending would have sounded by now.
    w.Wait(1);
    EXPECT_EQ(w.Sounds("shieldPlacementSfx", sounds).size(), 3u);
}

TEST(CoinView, FollowsTheCoinItem) {
    GameWorld w;
    EXPECT_EQ(Text(w, "TopBar/CoinView/CoinText"), "0");
    w.server.Send(GameDataFrame(1250000, 40, 0));
    // The frame travels over the connection and may arrive some frames later, so the scene is
    // stepped until the text leaves its seeded 0.
    ASSERT_TRUE(w.StepUntil([&] { return Text(w, "TopBar/CoinView/CoinText") != "0"; }));
    EXPECT_EQ(Text(w, "TopBar/CoinView/CoinText"), "1.250.000");
    w.hub->UserModel()->AddUserItem("hammer", 7);
    EXPECT_EQ(Text(w, "TopBar/CoinView/CoinText"), "1.250.000");
}

TEST(Lamps, OneLampChasesEveryThreeHundredMilliseconds) {
    GameWorld w;
    auto lit = [&] {
        std::vector<int> on;
        for (int i = 0; i < 16; ++i)
            if (w.Find("MachineManager/Lamps/Lamps#" + std::to_string(i))->ActiveSelf())
                on.push_back(i);
        return on;
    };
    ASSERT_EQ(lit().size(), 1u);
    // Which lamp is lit depends on how long the scene has run, so the test goes on relative to it:
    // from lamp 15 the next is (15 + 1) % 16 = 0.
    const int first = lit()[0];
    w.Wait(0.3);
    EXPECT_EQ(lit(), std::vector<int>{(first + 1) % 16});
    // Sixteen steps of 0.3 s, 4.8 s in all, make a full lap and come back to the same lamp.
    w.Wait(0.3 * 16);
    EXPECT_EQ(lit(), std::vector<int>{(first + 1) % 16}) << "the chase wraps round";
}
