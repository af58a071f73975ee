// The shipped scenes' sound: the start-up scene's audio manager obeys the stored switches from
// its first frame and outlives the scene; the game scene's settings panel opens for the side
// menu's "setting" choice only and its switches act on the sound at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_world.h"
#include "tests/support/temp_dir.h"

#include "engine/base/kv_store.h"
#include "engine/base/platform.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/gfx/audio.h"
#include "scene_services/sidemenu_manager.h"
#include "scenes/game_assets.h"
#include "scenes/scene_trees.h"
#include "shell/audio_manager.h"
#include "shell/scene_name.h"

namespace Trelvani {
namespace {

namespace audio = engine::audio;

// Shared path prefix of the settings controls; the second test appends a slash and a control's
// name for each lookup or tap.
const std::string kWindow = "SettingManager/SettingView/PanelContainer/Window";

class SoundScenesTest : public ::testing::Test {
protected:
    // The music player is reached through a global accessor, not owned by the fixture, so a theme
    // left by an earlier test is stopped and its clip cleared before each test starts.
    void SetUp() override {
        dir_ = tmp_.Path();
        ASSERT_FALSE(dir_.empty());
        engine::platform::SetDataDir(dir_);
        audio::Open(true);
        audio::Music().Stop();
        audio::Music().SetClip({});
    }

    // Returns the plays recorded from the given index on, in order, as clip name and music flag.
    // Take the index with NextSoundIndex just before the action under test, so that earlier sounds
    // stay out of the result.
    static std::vector<std::pair<std::string, bool>> PlaysSince(std::size_t since) {
        std::vector<std::pair<std::string, bool>> out;
        for (auto& r : audio::SoundsSince(since)) out.emplace_back(r.clip, r.music);
        return out;
    }

    narvo::test::TempDir tmp_{"narvo-sound-scenes-"};
    std::string dir_;
};

TEST_F(SoundScenesTest, StartupSceneReadsTheStoredSwitchesBeforeAnySound) {
    struct Case {
        // A stored bgm of 2 is expected to be silent just as 0 is: the theme plays for the value
        // 1, not for any non-zero value.
        int sfx, bgm;  // stored
        bool music, effects;
    };
    const Case cases[] = {
        {1, 1, true, true}, {0, 1, true, false}, {1, 0, false, true}, {1, 2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sfx) + "/" + std::to_string(c.bgm));
        engine::KeyValueStore::Default().SetInt("sfx", c.sfx);
        engine::KeyValueStore::Default().SetInt("bgm", c.bgm);
        // The player outlives the engine of the previous pass. The second case ends with the theme
        // playing, which would spoil the third case's check that nothing plays.
        audio::Music().Stop();
        audio::Music().SetClip({});
        engine::Engine engine;
        engine::SceneManager::RegisterScene(kStartupSceneName,
                                            [](engine::Node& root) { BuildStartupScene(&root); });
        // The start-up scene moves on to this one, so it must be registered; its empty builder
        // adds nothing that could make a sound of its own.
        engine::SceneManager::RegisterScene(SceneName::SplashScene, [](engine::Node&) {});
        // Taken before the scene loads, so that a sound made in its very first frame is also
        // counted.
        const std::size_t since = audio::NextSoundIndex();
        engine::LoadScene(kStartupSceneName);
        engine.RunFixedStep(3);

        ASSERT_EQ(engine::SceneManager::ActiveSceneName(), SceneName::SplashScene);
        ASSERT_NE(AudioManager::Instance, nullptr) << "the audio manager outlives its scene";
        // Comparing the whole list also fails on a theme started twice or on a stray effect, which
        // checking IsPlaying alone would miss.
        EXPECT_EQ(PlaysSince(since),
                  (c.music ? std::vector<std::pair<std::string, bool>>{{"mainBGM", true}}
                           : std::vector<std::pair<std::string, bool>>{}));
        EXPECT_EQ(audio::Music().IsPlaying(), c.music);

        const std::size_t click = audio::NextSoundIndex();
        AudioManager::PlayClick(1);
        EXPECT_EQ(PlaysSince(click).size(), c.effects ? 1u : 0u);
    }
}

TEST_F(SoundScenesTest, GameSceneSettingsPanelOpensForTheSettingChoiceAndActsAtOnce) {
    // Declared before the world and so destroyed after it, because the shared setting keeps a
    // pointer to this store while the world uses it.
    engine::KeyValueStore store(dir_ + "/game.sqlite3");
    SettingSO& setting = Assets().setting;
    setting.UseStore(&store);
    narvo::test::GameWorld w;
    w.audio->_setting = &setting;  // the asset the shipped scenes share

    engine::Node* panel = w.Find("SettingManager/SettingView");
    ASSERT_NE(panel, nullptr);
    // "Setting" and "settings" are near misses: the choice has to match exactly, in case and in
    // length.
    for (const char* name : {"", "shop", "Setting", "settings", "profile"}) {
        SidemenuManager::OnChooseSideMenu.Invoke(name);
        w.Step();
        EXPECT_FALSE(panel->ActiveSelf()) << "\"" << name << "\"";
    }
    // "profile" and "shop" opened their panels over it; close those.
    if (engine::Node* profile = w.Find("UserProfileManager/ProfileView/Panel"))
        profile->SetActive(false);
    if (engine::Node* shop = w.Find("ShopManager/ShopView")) shop->SetActive(false);
    SidemenuManager::OnChooseSideMenu.Invoke("setting");
    w.Wait(0.7);
    ASSERT_TRUE(panel->ActiveInHierarchy());

    // Effects off: stored, the face follows, and the next effect is silent.
    w.Tap(kWindow + "/SfxSwitchButton");
    // The default of -1 tells a switch stored as 0 from one that was never written.
    EXPECT_EQ(store.GetInt("sfx", -1), 0);
    EXPECT_FALSE(setting.Sfx());
    engine::Node* icon = w.Find(kWindow + "/SfxIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetComponent<engine::Image>()->sprite, "game/sfx_off");
    std::size_t since = audio::NextSoundIndex();
    AudioManager::PlayClick(1);
    EXPECT_TRUE(PlaysSince(since).empty());

    // Music off stops the theme at once; on again restarts it.
    ASSERT_TRUE(audio::Music().IsPlaying());
    w.Tap(kWindow + "/BgmSwitchButton");
    EXPECT_EQ(store.GetInt("bgm", -1), 0);
    EXPECT_FALSE(audio::Music().IsPlaying());
    // Taken between the two taps, so the list holds what the second one causes. Effects are still
    // off here, which is why the theme is the sole entry expected.
    since = audio::NextSoundIndex();
    w.Tap(kWindow + "/BgmSwitchButton");
    EXPECT_EQ(store.GetInt("bgm", -1), 1);
    EXPECT_TRUE(audio::Music().IsPlaying());
    EXPECT_EQ(PlaysSince(since), (std::vector<std::pair<std::string, bool>>{{"mainBGM", true}}));

    w.Tap(kWindow + "/CloseButton");
    w.Wait(0.7);
    EXPECT_FALSE(panel->ActiveSelf());
    setting.UseStore(nullptr);
}

}  // namespace
}  // namespace Trelvani
