/*
 * Checks the energy display: a text of energy over maximum, a bar animated by its x scale, and a
 * sound on a refill. The view is constructed with starting values and from then on is driven by
 * writes to the fixture's UserModel, which reach it through the class-wide batch event. The text
 * must follow a write at once, while the bar needs 60 frames to reach its new scale. Sounds are
 * read back from the audio record after each write.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/synth.h"
#include "engine/gfx/widgets.h"
#include "player/energy_bar_view.h"
#include "player/user_model.h"
#include "shell/audio_manager.h"
#include "shell/setting_so.h"

namespace Trelvani {
namespace {

class EnergyBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::audio::Open(true);
        engine::Node& holder = engine_.Root().AddChild("AudioManager");
        holder.SetActive(false);
        auto* audio = holder.AddComponent<AudioManager>();
        audio->_setting = &setting_;  // effects on
        holder.SetActive(true);

        engine::Node& node = engine_.Root().AddChild("EnergyBarView");
        view_ = node.AddComponent<EnergyBarView>();
        bar_ = &node.AddChild("SpinBar");
        view_->_spinBar = bar_;
        text_ = node.AddChild("SpinText").AddComponent<engine::Text>();
        // A marker text, so a test can tell whether the view has written anything.
        text_->text = "-";
        view_->_spinText = text_;
        view_->_refillSfx = engine::SynthClip("refillSfx", {engine::Tone{}});
    }

    std::vector<float> RefillVolumesSince(std::size_t since) {
        std::vector<float> out;
        for (auto& r : engine::audio::SoundsSince(since))
            if (r.clip == "refillSfx") out.push_back(r.volume);
        return out;
    }

    engine::Engine engine_;
    SettingSO setting_;
    UserModel model_;
    EnergyBarView* view_ = nullptr;
    engine::Node* bar_ = nullptr;
    engine::Text* text_ = nullptr;
};

TEST_F(EnergyBarTest, ShowsTheValuesAtConstructionAndAfterEveryChange) {
    view_->Construct(25, 50);
    EXPECT_EQ(text_->text, "25/50");
    engine_.RunFixedStep(30);  // half way, in-cubic: 1 - (1 - 0.5) * 0.5^3
    EXPECT_NEAR(bar_->localScale.x, 1 - 0.5f * engine::EaseEvaluate(engine::Ease::InCubic, 0.5f),
                1e-4f);
    engine_.RunFixedStep(30);
    EXPECT_FLOAT_EQ(bar_->localScale.x, 0.5f);

    struct Step {
        const char* item;
        int value;
        const char* text;
        float scale;  // after the 1 s animation
    };
    // The expected scale is the share that is missing, 1 - energy / maximum: 50/50 gives 0, 0/50
    // gives 1 and 20/80 gives 0.75. Each row starts from the state the previous one left, and the
    // coin row must change nothing.
    const Step steps[] = {
        {"energy", 50, "50/50", 0.0f},    {"energy", 0, "0/50", 1.0f},
        {"maxEnergy", 80, "0/80", 1.0f},  {"energy", 20, "20/80", 0.75f},
        {"energy", 20, "20/80", 0.75f},   {"coin", 999, "20/80", 0.75f},
        {"maxEnergy", 40, "20/40", 0.5f},
    };
    for (const auto& s : steps) {
        model_.AddUserItem(s.item, s.value);
        EXPECT_EQ(text_->text, s.text) << s.item << " " << s.value;
        engine_.RunFixedStep(60);
        EXPECT_FLOAT_EQ(bar_->localScale.x, s.scale) << s.item << " " << s.value;
    }
    // A change in the middle of an animation takes over from there.
    model_.AddUserItem("energy", 40);
    // At 40 of 40 the bar heads for 0; after 20 of its 60 frames the target becomes 1. The bar
    // must end there, not be pulled back by the older animation.
    engine_.RunFixedStep(20);
    model_.AddUserItem("energy", 0);
    engine_.RunFixedStep(60);
    EXPECT_FLOAT_EQ(bar_->localScale.x, 1.0f);
    EXPECT_EQ(text_->text, "0/40");
}

TEST_F(EnergyBarTest, NothingIsDrawnWhileTheMaximumIsUnknown) {
    view_->Construct(0, 0);
    // With the maximum at 0 there is no ratio to show, yet the energy must be remembered: once
    // maxEnergy arrives, the text is 30/60 and the bar stands at 1 - 30 / 60 = 0.5.
    model_.AddUserItem("energy", 30);
    engine_.RunFixedStep(60);
    EXPECT_EQ(text_->text, "-");
    EXPECT_FLOAT_EQ(bar_->localScale.x, 1.0f);
    model_.AddUserItem("maxEnergy", 60);  // the first player-data frame completes the pair
    EXPECT_EQ(text_->text, "30/60");
    engine_.RunFixedStep(60);
    EXPECT_FLOAT_EQ(bar_->localScale.x, 0.5f);
}

TEST_F(EnergyBarTest, RefillSoundOnlyWhenEnergyRoseFromAboveZero) {
    view_->Construct(10, 50);
    struct Step {
        const char* item;
        int value;
        bool sound;
    };
    // The rows form one history starting from energy 10, so their order matters: 5 to 6 plays a
    // sound only because the row before raised energy above 0.
    const Step steps[] = {
        {"energy", 15, true},      // 10 -> 15
        {"maxEnergy", 50, false},  // the rest of the same player-data frame
        {"energy", 15, false},     // unchanged
        {"energy", 0, false},      // spent
        {"energy", 5, false},      // a refill from 0 plays nothing
        {"energy", 6, true},      {"maxEnergy", 60, false}, {"energy", 3, false},
    };
    for (const auto& s : steps) {
        const std::size_t since = engine::audio::NextSoundIndex();
        model_.AddUserItem(s.item, s.value);
        const auto volumes = RefillVolumesSince(since);
        ASSERT_EQ(volumes.size(), s.sound ? 1u : 0u) << s.item << " " << s.value;
        if (s.sound) {
            EXPECT_FLOAT_EQ(volumes[0], 10.0f);  // as requested; the device clamps it
        }
    }
}

TEST_F(EnergyBarTest, StopsListeningWhenDestroyed) {
    view_->Construct(10, 50);
    // Compared as a difference, so the test does not depend on how many other listeners there are.
    const std::size_t listeners = UserModel::OnUserItemsChanged.Count();
    engine::DestroyImmediate(view_->node());
    EXPECT_EQ(UserModel::OnUserItemsChanged.Count(), listeners - 1);
    model_.AddUserItem("energy", 20);  // no crash, no sound
}

}  // namespace
}  // namespace Trelvani
