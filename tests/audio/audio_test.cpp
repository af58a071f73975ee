#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/kv_store.h"
#include "engine/core/engine.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/synth.h"
#include "shell/audio_manager.h"
#include "shell/setting_so.h"

namespace Trelvani {
namespace {

namespace audio = engine::audio;

// A key-value store in a fresh directory that lasts as long as this object, which keeps the tests
// away from the process-wide store.
class TempStore {
public:
    TempStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "narvo-audio-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer that data()
        // gives for a non-const string.
        dir_ = mkdtemp(pattern.data());
        store_ = std::make_unique<engine::KeyValueStore>(dir_ + "/prefs.sqlite3");
    }
    ~TempStore() {
        // The store is closed before its directory is deleted; left to the member's own
        // destruction, that would happen only after this body.
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    engine::KeyValueStore& Store() { return *store_; }

private:
    std::string dir_;
    std::unique_ptr<engine::KeyValueStore> store_;
};

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::Open(true);
        // The music channel belongs to the audio module and not to the fixture, so the play state
        // and clip of an earlier test are cleared here.
        audio::Music().Stop();
        audio::Music().SetClip({});
        setting_.UseStore(&store_.Store());
        mainBGM_ = MakeMainBGMClip();
        arenaBGM_ = MakeArenaBGMClip();
        click_ = MakeClickClip();
    }

    // A manager whose fields are set before it awakes, as a scene sets them.
    AudioManager* CreateManager(bool sfx, bool bgm) {
        // The switches go in through the store and LoadSetting, the way saved settings are read;
        // unlike the save methods, this raises no event.
        store_.Store().SetInt("sfx", sfx ? 1 : 0);
        store_.Store().SetInt("bgm", bgm ? 1 : 0);
        setting_.LoadSetting();
        engine::Node& holder = engine_.Root().AddChild("AudioManager");
        // Adding the component to an inactive node holds back its Awake until the node is
        // activated below, when the clips and settings are in place.
        holder.SetActive(false);
        auto* m = holder.AddComponent<AudioManager>();
        m->_mainBGM = mainBGM_;
        m->_arenaBGM = arenaBGM_;
        m->_clickClip = click_;
        m->_setting = &setting_;
        holder.SetActive(true);
        return m;
    }

    // Plays noted since `since`: (clip, music?) pairs.
    std::vector<std::pair<std::string, bool>> PlaysSince(std::size_t since) {
        std::vector<std::pair<std::string, bool>> out;
        for (auto& r : audio::SoundsSince(since)) out.emplace_back(r.clip, r.music);
        return out;
    }

    engine::Engine engine_;
    // Declared before `setting_`, which keeps a raw pointer to this store, so the store is
    // destroyed after it.
    TempStore store_;
    SettingSO setting_;
    engine::AudioClip mainBGM_, arenaBGM_, click_;
};

using Plays = std::vector<std::pair<std::string, bool>>;

TEST_F(AudioManagerTest, ClipsAreNamedAfterTheirFieldsAndHaveSound) {
    struct Case {
        engine::AudioClip clip;
        const char* name;
        float minLength, maxLength;
    };
    const Case cases[] = {{mainBGM_, "mainBGM", 4, 20},
                          {arenaBGM_, "arenaBGM", 4, 20},
                          {click_, "clickClip", 0.01f, 0.2f}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.clip.Name(), c.name);
        EXPECT_GE(c.clip.Length(), c.minLength) << c.name;
        EXPECT_LE(c.clip.Length(), c.maxLength) << c.name;
        int loud = 0;
        for (auto s : c.clip.Data()->Samples()) loud += (s > 1000 || s < -1000);
        EXPECT_GT(loud, 0) << c.name;
    }
}

TEST_F(AudioManagerTest, CreationBecomesInstancePersistsAndStartsTheMainTheme) {
    // Taken before the manager exists, so that a sound started during its creation falls inside
    // the range.
    const std::size_t since = audio::NextSoundIndex();
    AudioManager* m = CreateManager(true, true);
    EXPECT_EQ(AudioManager::Instance, m);
    EXPECT_EQ(m->node()->Parent(), nullptr);  // moved to the persistent roots
    bool persistent = false;
    for (auto& root : engine::SceneManager::PersistentRoots())
        persistent |= root.get() == m->node();
    EXPECT_TRUE(persistent);
    EXPECT_TRUE(audio::Music().IsPlaying());
    EXPECT_EQ(PlaysSince(since), (Plays{{"mainBGM", true}}));

    // The newest instance wins; destroying the older one leaves the newer in place.
    AudioManager* newer = CreateManager(true, true);
    EXPECT_EQ(AudioManager::Instance, newer);
    // The older manager goes while Instance points to the newer one, so its teardown may clear
    // Instance only when that is itself. Destroying the newer one then covers the case where it
    // must be cleared.
    engine::DestroyImmediate(m->node());
    EXPECT_EQ(AudioManager::Instance, newer);
    engine::DestroyImmediate(newer->node());
    EXPECT_EQ(AudioManager::Instance, nullptr);
}

TEST_F(AudioManagerTest, MusicSwitchOffAtCreationKeepsSilent) {
    const std::size_t since = audio::NextSoundIndex();
    CreateManager(true, false);
    EXPECT_FALSE(audio::Music().IsPlaying());
    EXPECT_TRUE(PlaysSince(since).empty());
    // With the music off, a scene change still puts the arena clip on the channel but does not
    // start it.
    AudioManager::ChangeBGM("BattlegroundScene");
    EXPECT_FALSE(audio::Music().IsPlaying());
    EXPECT_EQ(audio::Music().Clip(), arenaBGM_);
}

TEST_F(AudioManagerTest, NestedPausesAndSurplusResumes) {
    AudioManager* m = CreateManager(true, true);
    auto& music = audio::Music();
    ASSERT_TRUE(music.IsPlaying());

    struct Step {
        bool pause;  // else resume
        int counter;
        bool playing;
    };
    // The steps run on one manager, so each row builds on the count left by the one before. Three
    // pauses take three resumes, and the music returns only when the count reaches 0. If surplus
    // resumes went below 0, the final pair would not read 1 and then 0.
    const Step steps[] = {
        {true, 1, false},  {true, 2, false},  {true, 3, false},
        {false, 2, false}, {false, 1, false}, {false, 0, true},  // the last lifted pause resumes
        {false, 0, true},  {false, 0, true},                     // surplus resumes stay at 0
        {true, 1, false},  {false, 0, true},                     // so one pause needs one resume
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (steps[i].pause)
            AudioManager::PauseBGM();
        else
            AudioManager::UnpauseBGM();
        EXPECT_EQ(m->PauseCounter(), steps[i].counter) << "step " << i;
        EXPECT_EQ(music.IsPlaying(), steps[i].playing) << "step " << i;
        // IsPaused is checked as well, because a stopped channel would also report that it is not
        // playing.
        EXPECT_EQ(music.IsPaused(), !steps[i].playing) << "step " << i;
    }
}

TEST_F(AudioManagerTest, ResetLeavesThePauseCounterAlone) {
    AudioManager* m = CreateManager(true, true);
    AudioManager::PauseBGM();
    AudioManager::PauseBGM();
    const std::size_t since = audio::NextSoundIndex();
    AudioManager::ResetBGM();  // restarts the current clip
    // The restart is noted as a new play even though two pauses are outstanding.
    EXPECT_EQ(PlaysSince(since), (Plays{{"mainBGM", true}}));
    EXPECT_EQ(m->PauseCounter(), 2);
}

TEST_F(AudioManagerTest, ChangeBGMRestartsTheArenaThemeEachTimeAndTheMainThemeOnce) {
    CreateManager(true, true);
    struct Case {
        const char* scene;
        Plays plays;  // what the call starts
    };
    // The rows share one manager, so what the previous row left playing decides the next. Any
    // scene here other than the battleground asks for the main theme: "SplashScene" starts nothing
    // after "GameScene", but starts "mainBGM" once the arena theme has been on.
    const Case cases[] = {
        {"GameScene", {}},  // the main theme plays since creation: no restart
        {"BattlegroundScene", {{"arenaBGM", true}}},
        {"BattlegroundScene", {{"arenaBGM", true}}},
        {"GameScene", {{"mainBGM", true}}},
        {"GameScene", {}},
        {"SplashScene", {}},
        {"BattlegroundScene", {{"arenaBGM", true}}},
        {"SplashScene", {{"mainBGM", true}}},
    };
    for (const auto& c : cases) {
        // A fresh index for each row keeps the plays of earlier rows out of the comparison.
        const std::size_t since = audio::NextSoundIndex();
        AudioManager::ChangeBGM(c.scene);
        EXPECT_EQ(PlaysSince(since), c.plays) << c.scene;
        EXPECT_TRUE(audio::Music().IsPlaying()) << c.scene;
    }
}

TEST_F(AudioManagerTest, EffectsFollowTheirSwitch) {
    CreateManager(true, true);
    const engine::AudioClip coin = engine::SynthClip("coinClip", {engine::Tone{}});
    struct Case {
        bool sfx;
        bool click;  // PlayClick, else PlayClip(coin)
        float volume;
        std::size_t plays;
    };
    // The volume must arrive as given: 10.0 is noted as 10.0 and not cut to 1. With the switch
    // off, neither way of playing an effect notes a sound.
    const Case cases[] = {
        {true, false, 0.5f, 1},  {true, true, 0.8f, 1},  {true, false, 10.0f, 1},
        {false, false, 0.5f, 0}, {false, true, 1.0f, 0},
    };
    for (const auto& c : cases) {
        // The switch changes after the manager was created, so the manager must follow the current
        // setting and not the value it started with.
        setting_.SaveSfx(c.sfx);
        const std::size_t since = audio::NextSoundIndex();
        if (c.click)
            AudioManager::PlayClick(c.volume);
        else
            AudioManager::PlayClip(coin, c.volume);
        auto sounds = audio::SoundsSince(since);
        // A fatal check, because the lines below read the first element.
        ASSERT_EQ(sounds.size(), c.plays) << "sfx " << c.sfx << " click " << c.click;
        if (c.plays == 0) continue;
        EXPECT_EQ(sounds[0].clip, c.click ? "clickClip" : "coinClip");
        EXPECT_FLOAT_EQ(sounds[0].volume, c.volume);
        EXPECT_FALSE(sounds[0].music);
        EXPECT_TRUE(audio::Music().IsPlaying());  // effects never touch the music
    }
}

TEST_F(AudioManagerTest, EveryOperationIsANoOpWithoutAnInstance) {
    // Confirms the premise: a manager left from an earlier test would make the calls below take
    // effect.
    ASSERT_EQ(AudioManager::Instance, nullptr);
    const std::size_t since = audio::NextSoundIndex();
    AudioManager::PlayClip(click_, 1);
    AudioManager::PlayClick(1);
    AudioManager::PauseBGM();
    AudioManager::UnpauseBGM();
    AudioManager::ResetBGM();
    AudioManager::ChangeBGM("BattlegroundScene");
    AudioManager::ChangeBGM("GameScene");
    EXPECT_TRUE(audio::SoundsSince(since).empty());
    EXPECT_FALSE(audio::Music().IsPlaying());
    // The channel was emptied in SetUp, so a clip here would mean that ChangeBGM had selected one
    // without a manager.
    EXPECT_FALSE(audio::Music().Clip());
}

TEST_F(AudioManagerTest, SurvivesASceneLoad) {
    engine::SceneManager::RegisterScene("AudioStart", [this](engine::Node& root) {
        auto* m = root.AddChild("AudioManager").AddComponent<AudioManager>();
        m->_mainBGM = mainBGM_;
        m->_arenaBGM = arenaBGM_;
        m->_clickClip = click_;
        m->_setting = &setting_;
    });
    engine::SceneManager::RegisterScene("AudioNext", [](engine::Node&) {});
    // Nothing was written to this fresh store, so both switches read as on and the music is
    // allowed to start.
    setting_.LoadSetting();
    engine::LoadScene("AudioStart");
    engine_.RunFixedStep(2);
    AudioManager* m = AudioManager::Instance;
    ASSERT_NE(m, nullptr);
    engine::LoadScene("AudioNext");
    engine_.RunFixedStep(2);
    // Checked first, since the manager would trivially survive a load that never took place.
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "AudioNext");
    EXPECT_EQ(AudioManager::Instance, m);
    EXPECT_TRUE(m->Alive());
    EXPECT_TRUE(audio::Music().IsPlaying());
}

}  // namespace
}  // namespace Trelvani
