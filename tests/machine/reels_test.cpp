// The spin, end to end inside the client: spin-result frames through the dispatcher, the reels'
// wind-up, laps and landing, the sounds, and the reward display decisions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "machine/bajak_view.h"
#include "machine/general_animate_reward_manager.h"
#include "tests/support/game_world.h"

using namespace narvo::test;
using ::testing::ElementsAre;
using Trelvani::MachineManager;

namespace {

// Reels count from 1 in the scene but from 0 in a ReelTrace, so Reel(w, 1) belongs to column 0.
engine::ScrollRect* Reel(GameWorld& w, int i) {
    return w.Get<engine::ScrollRect>("MachineManager/ScrollRect" + std::to_string(i));
}

std::string RewardLine(GameWorld& w) {
    return w.Get<engine::Text>("MachineManager/RewardText")->text;
}

// Per frame until the reward shows: the positions of the three reels.
struct ReelTrace {
    // One entry per step, taken after it, so the resting positions before the spin are not in the
    // trace.
    std::vector<std::array<float, 3>> frames;
    double delivered = 0;  // game time of the frame in which the result arrived
    // A position runs from 0 to 1 and jumps back when a lap is complete, so a drop of more than
    // half the range counts as one lap: 0.95 to 0.05 counts, 0.65 to 0.64 does not. This holds
    // only while a reel moves less than about half a lap per frame.
    int Wraps(int reel) const {
        int n = 0;
        for (std::size_t f = 1; f < frames.size(); ++f)
            if (frames[f][reel] < frames[f - 1][reel] - 0.5f) ++n;
        return n;
    }
    // First frame from which the reel no longer moves.
    std::size_t StopFrame(int reel) const {
        // Needs at least one frame, since size() - 1 is unsigned. The walk goes backwards from the
        // end and compares exactly, so positions 0.2, 0.5, 0.65, 0.65 give index 2. A reel that
        // merely passes its final position during an earlier lap does not end the search.
        std::size_t last = frames.size() - 1;
        while (last > 0 && frames[last - 1][reel] == frames.back()[reel]) --last;
        return last;
    }
};

// Returns as soon as the machine stops spinning, while the reward line is still up. The loop tests
// IsSpinning before its first step, so the delivered result must already have set the machine
// spinning, or the trace stays empty.
ReelTrace SpinAndTrace(GameWorld& w, std::vector<uint8_t> frame) {
    ReelTrace trace;
    // Read before Deliver, so durations measured from it include any game time the delivery takes.
    trace.delivered = engine::Time::time();
    w.Deliver(std::move(frame));
    // The cap is 1200 steps, 20 s at 60 frames per second. Reaching it ends the loop without a
    // failure, so a caller that depends on a finished spin has to check IsSpinning itself.
    for (int i = 0; i < 60 * 20 && w.machine->IsSpinning(); ++i) {
        w.Step();
        trace.frames.push_back({Reel(w, 1)->VerticalNormalizedPosition(),
                                Reel(w, 2)->VerticalNormalizedPosition(),
                                Reel(w, 3)->VerticalNormalizedPosition()});
    }
    return trace;
}

}  // namespace

TEST(Reels, LandOnTheNamedItemsAfterThreeFiveAndSevenLaps) {
    GameWorld w;
    // Must be in place before the result is delivered: the exact lap counts below hold only when
    // the random choices are fixed.
    w.machine->_randomRange = [](int min, int) { return min; };  // rounds 3, start items "coin"
    // Sounds are looked up from this index on, which keeps anything played before the spin out of
    // the counts.
    const std::size_t since = engine::audio::NextSoundIndex();
    const ReelTrace trace = SpinAndTrace(w, SpinFrame({"flag", "teropong", "steal"}, "coin", 1500));
    ASSERT_FALSE(w.machine->IsSpinning());

    // The landing position belongs to the item, not to the reel: the flag rests at 0.65 here on
    // reel 1 and at the same place on reel 2 in the jackpot cases.
    EXPECT_NEAR(Reel(w, 1)->VerticalNormalizedPosition(), 0.65f, 1e-4);
    EXPECT_NEAR(Reel(w, 2)->VerticalNormalizedPosition(), 0.5f, 1e-4);
    EXPECT_NEAR(Reel(w, 3)->VerticalNormalizedPosition(), 0.97f, 1e-4);
    EXPECT_EQ(trace.Wraps(0), 3);
    EXPECT_EQ(trace.Wraps(1), 5);
    EXPECT_EQ(trace.Wraps(2), 7);
    // Reel 3 has to come to rest last. The order of reels 1 and 2 is left open.
    EXPECT_LT(trace.StopFrame(0), trace.StopFrame(2));
    EXPECT_LT(trace.StopFrame(1), trace.StopFrame(2));

    // Three stops, then one ending sound 0.2 s after the last; only reel 3 ticks.
    auto stops = w.Sounds("wheelFinishClip", since);
    auto endings = w.Sounds("wheelFinishEndingClip", since);
    auto ticks = w.Sounds("wheelClip", since);
    // Fatal checks, because stops[2], endings[0] and ticks[0] are read below.
    ASSERT_EQ(stops.size(), 3u);
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_NEAR(endings[0].time - stops[2].time, 0.2, 1e-6);
    ASSERT_GT(ticks.size(), 10u);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i].time - ticks[i - 1].time, 0.1 - 1e-6);
    EXPECT_LE(ticks.back().time, stops[2].time);
    // The wind-up takes 0.3 s, reel 3's first tick comes 0.2 s after it starts, and the whole
    // spin takes 2 to 4 seconds in the game scene.
    EXPECT_NEAR(ticks[0].time - trace.delivered, 0.5, 3.0 / 60);
    // Runs to the ending sound, so it includes the 0.2 s after the last stop.
    const double duration = endings[0].time - trace.delivered;
    EXPECT_GE(duration, 2.0);
    EXPECT_LE(duration, 4.0);
    EXPECT_EQ(RewardLine(w), "1.500 coin");
}

TEST(Reels, JackpotNeedsThreeEqualNamesCaseSensitive) {
    struct Case {
        std::vector<std::string> slots;
        bool jackpot;
        std::array<float, 3> landing;
        const char* error;  // logged error, if any
    };
    // A name that is not in the maps lands on the coin's 0.19 and logs an error. "Coin" therefore
    // rests exactly like the first case, and only the comparison of names keeps it from being a
    // jackpot.
    const Case cases[] = {
        {{"coin", "coin", "coin"}, true, {0.19f, 0.19f, 0.19f}, nullptr},
        {{"coin", "flag", "coin"}, false, {0.19f, 0.65f, 0.19f}, nullptr},
        {{"Coin", "coin", "coin"},
         false,
         {0.19f, 0.19f, 0.19f},
         "Item name Coin not found in maps"},
        {{"shield", "compas", "parrot"},
         false,
         {0.35f, 0.81f, 0.19f},
         "Item name parrot not found in maps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slots[0] + "," + c.slots[1] + "," + c.slots[2]);
        // A fresh world for each case, since a machine carries slot names over from one result to
        // the next.
        GameWorld w;
        const std::size_t sounds = engine::audio::NextSoundIndex();
        const std::size_t logs = engine::log::NextIndex();
        SpinAndTrace(w, SpinFrame(c.slots, "coin", 1500));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Reel(w, i + 1)->VerticalNormalizedPosition(), c.landing[i], 1e-4);
        // Long enough for the whole jackpot jingle and for the clearing of the reward line.
        w.Wait(3);
        EXPECT_EQ(w.Sounds("jackpotSfx", sounds).size(), c.jackpot ? 20u : 0u);
        // Every case pays the same 1500 coin, so the choice of sound follows from the slots and
        // not from the reward.
        EXPECT_EQ(w.Sounds("simpleCoinSfx", sounds).size(), c.jackpot ? 0u : 1u);
        if (c.jackpot) {
            auto jingle = w.Sounds("jackpotSfx", sounds);
            // Twenty plays 0.125 s apart have 19 gaps between first and last: 19 * 0.125 = 2.375
            // s. One frame of slack is allowed.
            EXPECT_NEAR(jingle.back().time - jingle.front().time, 2.5 - 0.125, 1.0 / 60);
        }
        engine::log::Level level{};
        if (c.error) {
            EXPECT_TRUE(w.Logged(c.error, logs, &level));
            EXPECT_EQ(level, engine::log::Level::Error);
        } else {
            EXPECT_FALSE(w.Logged("not found in maps", logs));
        }
        EXPECT_EQ(RewardLine(w), "") << "cleared 2 s after the reward";
    }
}

TEST(Reels, ResultWithTwoSlotsKeepsTheThirdOfThePreviousResult) {
    // One world for all the spins here, as the names kept between results are what is tested.
    GameWorld w;
    const std::size_t logs = engine::log::NextIndex();
    // The first result of the scene: the missing third name is empty and lands on the coin.
    SpinAndTrace(w, SpinFrame({"flag", "compas"}, "coin", 10));
    EXPECT_NEAR(Reel(w, 3)->VerticalNormalizedPosition(), 0.19f, 1e-4);
    EXPECT_TRUE(w.Logged("Item name  not found in maps", logs));

    // Puts compas, at 0.81, on reel 3. The two-name result that follows must land there again;
    // falling back to the coin would give 0.19.
    SpinAndTrace(w, SpinFrame({"flag", "teropong", "compas"}, "coin", 10));
    SpinAndTrace(w, SpinFrame({"shield", "coin"}, "coin", 10));
    EXPECT_NEAR(Reel(w, 1)->VerticalNormalizedPosition(), 0.35f, 1e-4);
    EXPECT_NEAR(Reel(w, 2)->VerticalNormalizedPosition(), 0.19f, 1e-4);
    EXPECT_NEAR(Reel(w, 3)->VerticalNormalizedPosition(), 0.81f, 1e-4);

    // Names after the third have no reel.
    SpinAndTrace(w, SpinFrame({"steal", "steal", "steal", "flag"}, "coin", 10));
    // 0.97 is the third name, steal. The surplus flag would have given 0.65.
    EXPECT_NEAR(Reel(w, 3)->VerticalNormalizedPosition(), 0.97f, 1e-4);
}

TEST(Reward, LinesAndEffects) {
    struct Case {
        std::vector<std::string> slots;
        std::string item;
        int amount;
        int multiplier;
        std::string line;
    };
    // Amounts are grouped with points and shown unmultiplied, with the factor appended when it is
    // above 1: 1000 at 3 reads "1.000 coin   X3". Shields follow another format, without grouping
    // or factor, so 1500 at 2 reads "1500 Perisai".
    const Case cases[] = {
        {{"coin", "coin", "coin"}, "coin", 1500, 1, "1.500 coin"},
        {{"coin", "flag", "coin"}, "coin", 1000, 3, "1.000 coin   X3"},
        {{"flag", "flag", "teropong"}, "hammer", 1234567, 1, "1.234.567 hammer"},
        {{"shield", "shield", "shield"}, "shield", 2, 1, "2 Perisai"},
        {{"shield", "shield", "shield"}, "shield", 1500, 2, "1500 Perisai"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        GameWorld w;
        // Counted first, so that only a request sent after the result satisfies the wait below.
        const int fetchesBefore = w.CountCommand("fetch-game-data");
        const std::size_t sounds = engine::audio::NextSoundIndex();
        SpinAndTrace(w, SpinFrame(c.slots, c.item, c.amount, c.multiplier));
        EXPECT_EQ(RewardLine(w), c.line);
        // The result's own multiplier appears in the reward line only; this label stays at X1 even
        // for the cases with 3 and 2.
        EXPECT_EQ(w.Get<engine::Text>("MachineManager/MultiplierText")->text, "X1");
        EXPECT_TRUE(w.WaitCommands("fetch-game-data", fetchesBefore + 1))
            << "fresh counters asked for";

        engine::Node* popup = w.Find("GeneralAnimateRewardManager/Panel");
        const bool shield = c.item == "shield";
        EXPECT_EQ(popup->ActiveSelf(), shield);
        if (shield) {
            // The badge does group thousands, unlike the shield's reward line: 1500 is "1.500"
            // here.
            EXPECT_EQ(w.Get<engine::Text>("GeneralAnimateRewardManager/Panel/BadgeText")->text,
                      c.amount == 2 ? "2" : "1.500");
            EXPECT_EQ(w.Sounds("shieldRewardSfx", sounds).size(), 1u);
            // The checks at 1.9 s and 2.1 s bracket the closing time.
            w.Wait(1.9);
            EXPECT_TRUE(popup->ActiveSelf());
            w.Wait(0.2);
            EXPECT_FALSE(popup->ActiveSelf()) << "the shield popup closes after 2 seconds";
        }
    }
}

TEST(Reward, RaidWithoutOutcomeShowsTheFailureWithNoName) {
    GameWorld w;
    // No Raid is passed to SpinFrame, so the frame carries no outcome.
    SpinAndTrace(w, SpinFrame({"steal", "steal", "steal"}, "steal", 900));
    EXPECT_EQ(RewardLine(w), "steal");
    EXPECT_TRUE(w.Find("BajakView/Panel")->ActiveSelf());
    // The space after the line break is left where the name would stand.
    EXPECT_EQ(w.Get<engine::Text>("BajakView/Panel/BottomPanel/ResultText")->text,
              "Gagal bajak\n memiliki perisai");
    EXPECT_EQ(w.Get<engine::Text>("BajakView/Panel/AttackerCard/AttackerText")->text, "kapten");
}

TEST(SpinButton, OneSpinPerTapUntilTheRewardShows) {
    GameWorld w;
    // Tap returns the node it hit, so this also proves that nothing covers the button.
    ASSERT_EQ(w.Tap("MachineManager/SpinButton"), w.Find("MachineManager/SpinButton"));
    ASSERT_TRUE(w.WaitCommands("spin", 1));
    EXPECT_TRUE(w.machine->IsSpinning());
    w.Tap("MachineManager/SpinButton");
    w.Deliver(SpinFrame({"flag", "flag", "flag"}, "coin", 100));
    // A spin lasts at least 2 s, so the tap after this wait falls while the reels are running; the
    // earlier one fell before the result.
    w.Wait(1);
    w.Tap("MachineManager/SpinButton");
    w.StepUntil([&] { return !w.machine->IsSpinning(); });
    EXPECT_EQ(w.CountCommand("spin"), 1) << "taps before the reward do nothing";
    EXPECT_EQ(RewardLine(w), "100 coin");

    // The reward line is still up: a tap now starts the next spin.
    w.Wait(0.5);
    w.Tap("MachineManager/SpinButton");
    EXPECT_TRUE(w.WaitCommands("spin", 2));
    EXPECT_TRUE(w.machine->IsSpinning());
    const auto messages = w.server.Messages();
    const std::string last(messages.back().begin(), messages.back().end());
    // The quotes are escaped in the search text because the spin's data travels as a JSON string
    // inside the message.
    EXPECT_THAT(last, ::testing::HasSubstr("\\\"multiplier\\\":1"));
}

TEST(SpinButton, GivesUpWaitingForTheResultAfterTenSeconds) {
    GameWorld w;
    const std::size_t logs = engine::log::NextIndex();
    w.Tap("MachineManager/SpinButton");
    ASSERT_TRUE(w.WaitCommands("spin", 1));
    // 9.8 s and then 0.3 s bracket the limit at 10.1 s. The tap in between must neither send a
    // spin nor restart the wait, or the machine would still be spinning at the second check.
    w.Wait(9.8);
    w.Tap("MachineManager/SpinButton");
    EXPECT_TRUE(w.machine->IsSpinning());
    EXPECT_FALSE(w.Logged("spin result not received in time", logs));
    w.Wait(0.3);
    EXPECT_FALSE(w.machine->IsSpinning());
    engine::log::Level level{};
    EXPECT_TRUE(w.Logged("spin result not received in time", logs, &level));
    EXPECT_EQ(level, engine::log::Level::Warning);
    EXPECT_EQ(w.CountCommand("spin"), 1);

    // The button works again, and the late result of the first spin still plays.
    w.Tap("MachineManager/SpinButton");
    EXPECT_TRUE(w.WaitCommands("spin", 2));
    // Two spins were sent but one result arrives, and it is enough to end the second wait.
    w.Deliver(SpinFrame({"compas", "compas", "compas"}, "coin", 700));
    w.StepUntil([&] { return !w.machine->IsSpinning(); });
    EXPECT_EQ(RewardLine(w), "700 coin");
    EXPECT_NEAR(Reel(w, 2)->VerticalNormalizedPosition(), 0.81f, 1e-4);
}
