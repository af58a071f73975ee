/*
 * Drives the panel slide, the button click sound and the tab highlight on small hand-built node
 * trees, with time advanced by fixed frames. Showing a panel node starts its container's slide in;
 * a close slides it out and then runs a callback, which is what finally hides the panel. The sound
 * test adds an audio manager to the same fixture and reads back the list of sounds played. Where
 * activation starts something, the node is kept inactive until its component's fields are set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/synth.h"
#include "engine/gfx/widgets.h"
#include "shell/audio_manager.h"
#include "shell/setting_so.h"
#include "ui/button_click.h"
#include "ui/button_group.h"
#include "ui/general_panel_animation.h"

namespace Trelvani {
namespace {

// Frames of the fixed step in `seconds`.
int Frames(float seconds) { return int(seconds * 60.0f + 0.5f); }

class PanelTest : public ::testing::Test {
protected:
    engine::Engine engine_;
};

TEST_F(PanelTest, GeneralPanelSlidesInOnEveryShowAndHidesOnlyAfterSlidingOut) {
    // Panel (GeneralPanelAnimation) > PanelContainer, and a close button inside the container.
    engine::Node& panel = engine_.Root().AddChild("GeneralPanel");
    // Inactive while it is wired, so that activation first happens in the loop, with
    // _panelContainer already set.
    panel.SetActive(false);
    auto* anim = panel.AddComponent<GeneralPanelAnimation>();
    engine::Node& container = panel.AddChild("PanelContainer");
    // A non-zero x shows that the slide moves y alone; it must still be 40 at both ends.
    container.anchoredPosition = {40, 0};
    anim->_panelContainer = &container;
    engine::Node& close = container.AddChild("CloseButton");
    auto* closeButton = close.AddComponent<engine::Button>();
    close.AddComponent<CloseGeneralPanelBtn>()->_generalPanelAnimation = anim;

    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so after 15 of 30 frames the container should
    // be at 1500 * 0.25 = 375.
    const float half = engine::EaseEvaluate(engine::Ease::OutQuad, 0.5f);
    for (int round = 0; round < 2; ++round) {
        panel.SetActive(true);
        EXPECT_FLOAT_EQ(container.anchoredPosition.y, 1500.0f);  // placed above at once
        EXPECT_FLOAT_EQ(container.anchoredPosition.x, 40.0f);
        engine_.RunFixedStep(Frames(0.25f));
        EXPECT_NEAR(container.anchoredPosition.y, 1500.0f * (1 - half), 0.01f);
        engine_.RunFixedStep(Frames(0.25f));
        EXPECT_FLOAT_EQ(container.anchoredPosition.y, 0.0f);
        engine_.RunFixedStep(Frames(1.0f));
        EXPECT_FLOAT_EQ(container.anchoredPosition.y, 0.0f);

        closeButton->Click();
        // Stops one frame short of the 30, where the panel must still be active and y just below
        // 1500.
        engine_.RunFixedStep(Frames(0.5f) - 1);
        EXPECT_TRUE(panel.ActiveSelf()) << "round " << round;  // still sliding
        EXPECT_GT(container.anchoredPosition.y, 1400.0f);
        EXPECT_LT(container.anchoredPosition.y, 1500.0f);
        engine_.RunFixedStep(1);
        EXPECT_FALSE(panel.ActiveSelf()) << "round " << round;  // hidden once the slide ended
        EXPECT_FLOAT_EQ(container.anchoredPosition.y, 1500.0f);
        EXPECT_FLOAT_EQ(container.anchoredPosition.x, 40.0f);
    }
}

TEST_F(PanelTest, CloseAnimationCallsItsCallbackWhenTheSlideEnds) {
    engine::Node& panel = engine_.Root().AddChild("GeneralPanel");
    panel.SetActive(false);
    auto* anim = panel.AddComponent<GeneralPanelAnimation>();
    anim->_panelContainer = &panel.AddChild("PanelContainer");
    panel.SetActive(true);
    engine_.RunFixedStep(Frames(0.2f));  // closed while still sliding in
    std::vector<int> calls;
    anim->PlayCloseAnimation([&] { calls.push_back(1); });
    engine_.RunFixedStep(Frames(0.1f));
    anim->PlayCloseAnimation(nullptr);  // no callback: only the slide
    anim->PlayCloseAnimation([&] { calls.push_back(2); });
    // Counted from the first close, 6 + 23 = 29 frames have passed after this step, so its
    // callback is due on the next one. The last close came 6 frames after the first, so its
    // callback follows 6 frames later, at frame 36. Starting a new close therefore does not drop
    // an earlier callback.
    engine_.RunFixedStep(Frames(0.5f) - Frames(0.1f) - 1);
    EXPECT_TRUE(calls.empty());
    engine_.RunFixedStep(1);
    EXPECT_EQ(calls, (std::vector<int>{1}));
    engine_.RunFixedStep(Frames(0.1f));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(anim->_panelContainer->anchoredPosition.y, 1500.0f);
    EXPECT_TRUE(panel.ActiveSelf());  // the panel itself is left to the callbacks
}

TEST_F(PanelTest, PanelShownAgainWhileSlidingOutStaysShown) {
    engine::Node& panel = engine_.Root().AddChild("GeneralPanel");
    panel.SetActive(false);
    auto* anim = panel.AddComponent<GeneralPanelAnimation>();
    engine::Node& container = panel.AddChild("PanelContainer");
    anim->_panelContainer = &container;
    panel.SetActive(true);
    engine_.RunFixedStep(Frames(0.5f));
    anim->PlayCloseAnimation([&] { panel.SetActive(false); });
    engine_.RunFixedStep(Frames(0.25f));
    // Half of the slide-out, 15 frames, is still to run here. The 60 frames that follow go well
    // past its end, so a callback left over from the close would have hidden the panel by then.
    panel.SetActive(false);
    panel.SetActive(true);  // shown again before the slide-out ended
    engine_.RunFixedStep(Frames(1.0f));
    EXPECT_TRUE(panel.ActiveSelf());
    EXPECT_FLOAT_EQ(container.anchoredPosition.y, 0.0f);
}

class ButtonSoundTest : public PanelTest {
protected:
    void SetUp() override {
        engine::audio::Open(true);
        engine::Node& holder = engine_.Root().AddChild("AudioManager");
        // Activated again only after the clip and the settings are assigned, so anything the
        // manager does on activation finds them in place.
        holder.SetActive(false);
        auto* m = holder.AddComponent<AudioManager>();
        m->_clickClip = MakeClickClip();
        m->_setting = &setting_;  // both switches on
        holder.SetActive(true);
    }
    SettingSO setting_;
};

TEST_F(ButtonSoundTest, ButtonClickPlaysItsClipOrTheCommonClickAtItsVolume) {
    const engine::AudioClip chime = engine::SynthClip("chimeClip", {engine::Tone{}});
    struct Case {
        bool ownClip;
        float volume;
        const char* expected;
    };
    const Case cases[] = {
        {false, 1.0f, "clickClip"}, {false, 0.35f, "clickClip"}, {true, 0.6f, "chimeClip"}};
    for (const auto& c : cases) {
        engine::Node& b = engine_.Root().AddChild("Button");
        b.SetActive(false);
        auto* button = b.AddComponent<engine::Button>();
        auto* click = b.AddComponent<ButtonClick>();
        if (c.ownClip) click->_buttonClip = chime;
        // At 1.0 the field is not touched, so the first case also pins the component's default
        // volume.
        if (c.volume != 1.0f) click->_audioClipVolume = c.volume;
        b.SetActive(true);
        // The index is taken just before the click, so sounds from earlier cases are left out of
        // the count.
        const std::size_t since = engine::audio::NextSoundIndex();
        button->Click();
        auto sounds = engine::audio::SoundsSince(since);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].clip, c.expected);
        EXPECT_FLOAT_EQ(sounds[0].volume, c.volume);
    }
}

TEST_F(PanelTest, ButtonGroupHighlightsTheLastClickedButton) {
    engine::Node& groupNode = engine_.Root().AddChild("Tabs");
    auto* group = groupNode.AddComponent<ButtonGroup>();
    group->_inactiveSpr = "tab_off";
    group->_activeSpr = "tab_on";
    std::vector<engine::Button*> buttons;
    std::vector<engine::Image*> images;
    for (int i = 0; i < 3; ++i) {
        engine::Node& b = groupNode.AddChild("TabButton#" + std::to_string(i));
        images.push_back(b.AddComponent<engine::Image>());
        images.back()->sprite = "tab_initial";
        buttons.push_back(b.AddComponent<engine::Button>());
        group->_buttons.push_back(buttons.back());
    }
    engine_.RunFixedStep(1);  // Start binds the buttons

    auto sprites = [&] {
        std::vector<std::string> out;
        for (auto* im : images) out.push_back(im->sprite);
        return out;
    };
    // Binding alone changes no picture: until the first click the buttons keep the sprites they
    // came with.
    EXPECT_EQ(sprites(), (std::vector<std::string>{"tab_initial", "tab_initial", "tab_initial"}));
    const struct {
        int click;
        std::vector<std::string> expected;
    } steps[] = {
        {1, {"tab_off", "tab_on", "tab_off"}},
        {2, {"tab_off", "tab_off", "tab_on"}},
        {2, {"tab_off", "tab_off", "tab_on"}},
        {0, {"tab_on", "tab_off", "tab_off"}},
    };
    // The steps share one group, so each click must also switch off the previous button; clicking
    // 2 twice shows that a repeat keeps it lit.
    for (const auto& s : steps) {
        buttons[s.click]->Click();
        EXPECT_EQ(sprites(), s.expected) << "click " << s.click;
    }
}

}  // namespace
}  // namespace Trelvani
