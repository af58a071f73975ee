#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/gfx/audio.h"
#include "engine/gfx/synth.h"

namespace engine {
namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::SetClock([this] { return now_; });
        audio::Open(true);
        audio::Music().Stop();
    }
    void TearDown() override { audio::SetClock(nullptr); }
    double now_ = 0;
};

TEST_F(AudioTest, HeadlessRecordsEffectsWithRequestedVolumeAndGameTime) {
    EXPECT_FALSE(audio::DeviceOpen());
    AudioClip click = SynthClip("clickClip", {Tone{}});
    const std::size_t start = audio::NextSoundIndex();
    struct Case {
        double time;
        float volume;
    };
    const Case cases[] = {{1.5, 1.0f}, {2.25, 1.7f}, {3.0, -0.5f}, {3.0, 0.0f}};
    for (auto& c : cases) {
        now_ = c.time;
        audio::PlayOneShot(click, c.volume);
    }
    audio::PlayOneShot(AudioClip{}, 1.0f);  // no clip, nothing to note
    auto sounds = audio::SoundsSince(start);
    ASSERT_EQ(sounds.size(), std::size(cases));
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].index, start + i);
        EXPECT_EQ(sounds[i].clip, "clickClip");
        EXPECT_FLOAT_EQ(sounds[i].volume, cases[i].volume);
        EXPECT_DOUBLE_EQ(sounds[i].time, cases[i].time);
        EXPECT_FALSE(sounds[i].music);
    }
    EXPECT_EQ(audio::NextSoundIndex(), start + std::size(cases));
    EXPECT_EQ(audio::SoundsSince(start + 3).size(), 1u);
}

TEST_F(AudioTest, MusicPlayerStates) {
    AudioClip song =
        SynthClip("bgmClip", {Tone{0, 1.0f, 220, 0, Wave::Triangle, 0.3f, Envelope{}}});
    auto& m = audio::Music();
    const std::size_t start = audio::NextSoundIndex();
    m.Play(song, false);
    EXPECT_TRUE(m.IsPlaying());
    now_ = 0.5;
    m.Pause();
    EXPECT_FALSE(m.IsPlaying());
    EXPECT_TRUE(m.IsPaused());
    now_ = 10;
    m.Resume();
    EXPECT_TRUE(m.IsPlaying());  // 0.5 s played, paused time does not count
    now_ = 10.4;
    EXPECT_TRUE(m.IsPlaying());
    now_ = 11;
    EXPECT_FALSE(m.IsPlaying());  // a non-looping clip ends
    m.SetLoop(true);
    m.Play();
    now_ = 100;
    EXPECT_TRUE(m.IsPlaying());
    m.Stop();
    EXPECT_FALSE(m.IsPlaying());
    m.Resume();  // nothing to resume after a stop
    EXPECT_FALSE(m.IsPlaying());
    auto sounds = audio::SoundsSince(start);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].music);
    EXPECT_EQ(sounds[0].clip, "bgmClip");
    m.SetVolume(3.0f);
    EXPECT_FLOAT_EQ(m.Volume(), 1.0f);
}

// With a device (SDL's dummy one) a clip's sound data lives only while that device is open: a
// clip made before Close and freed after it holds nothing, and the next device makes it anew.
TEST(AudioDevice, ClipsLetGoOfTheirSoundWhenTheDeviceCloses) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio::Close();
    if (!audio::Open(false)) GTEST_SKIP() << "no audio device, not even the dummy one";
    AudioClip kept = SynthClip("winClip", {Tone{}});
    auto dropped = std::make_unique<AudioClip>(SynthClip("loseClip", {Tone{}}));
    audio::PlayOneShot(kept, 1.0f);
    audio::PlayOneShot(*dropped, 1.0f);
    audio::Music().Play(kept, true);
    EXPECT_NE(kept.Data()->chunk, nullptr);
    EXPECT_NE(dropped->Data()->chunk, nullptr);
    audio::Close();
    EXPECT_EQ(kept.Data()->chunk, nullptr);
    EXPECT_EQ(dropped->Data()->chunk, nullptr);
    dropped.reset();  // freed after Close: nothing left to free
    ASSERT_TRUE(audio::Open(false));
    audio::PlayOneShot(kept, 0.5f);
    EXPECT_NE(kept.Data()->chunk, nullptr);
    AudioClip brief = SynthClip("tapClip", {Tone{}});
    audio::PlayOneShot(brief, 1.0f);
    brief = AudioClip{};  // freed while the device is open
    audio::Close();
    EXPECT_EQ(kept.Data()->chunk, nullptr);
}

// The device runs at the game sounds' rate in mono: a clip made at that rate plays from its own
// samples, without a copy; one made at another rate plays from a converted copy.
TEST_F(AudioTest, AClipAtTheDeviceRatePlaysFromItsOwnSamples) {
    ASSERT_TRUE(audio::Open(false));
    struct Case {
        int rate;
        bool ownSamples;
    };
    for (const Case& c : {Case{sound_set::kGameSampleRate, true}, Case{44100, false}}) {
        SCOPED_TRACE(c.rate);
        AudioClip clip =
            SynthClip("rateClip", {Tone{0, 0.5f, 440, 0, Wave::Sine, 0.5f, Envelope{}}}, c.rate);
        const audio::Usage before = audio::CurrentUsage();
        audio::PlayOneShot(clip, 1.0f);
        ASSERT_NE(clip.Data()->chunk, nullptr);
        const auto* own = reinterpret_cast<const Uint8*>(clip.Data()->samples.data());
        EXPECT_EQ(clip.Data()->chunk->abuf == own, c.ownSamples);
        const audio::Usage after = audio::CurrentUsage();
        EXPECT_EQ(after.sampleBytes - before.sampleBytes, clip.Data()->samples.size() * 2);
        EXPECT_EQ(after.deviceBytes - before.deviceBytes,
                  c.ownSamples ? 0u : std::size_t(clip.Data()->chunk->alen));
    }
    audio::Close();
}

TEST(Synth, TonesMixWithinTheirTimeAndEnvelope) {
    const int rate = 8000;
    Tone a{0.25f, 0.5f, 440, 0, Wave::Square, 0.5f, Envelope{0.01f, 0.05f, 0.5f, 0.25f}};
    Tone n{0.0f, 0.1f, 0, 0, Wave::Noise, 0.3f, Envelope{}};
    auto s = RenderTones({a, n}, rate);
    EXPECT_NEAR(double(s.size()) / rate, 1.0, 0.01);  // 0.25 + 0.5 + 0.25
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.1f);
    // Silence between the noise burst (ends at 0.15 s) and the tone (starts at 0.25 s).
    for (int i = int(0.16 * rate); i < int(0.249 * rate); ++i) ASSERT_EQ(s[i], 0.0f) << i;
    // Held level is the sustain: square 0.8 * volume 0.5 * sustain 0.5.
    EXPECT_NEAR(std::fabs(s[int(0.6 * rate)]), 0.2f, 0.01f);
    EXPECT_EQ(RenderTones({a, n}, rate), s);  // the same every time
    AudioClip clip = SynthClip("spinClip", {a}, rate);
    EXPECT_EQ(clip.Name(), "spinClip");
    EXPECT_NEAR(clip.Length(), 1.0f, 0.01f);
}

// A synthesized clip is made when its samples are first needed (a headless run plays none), with
// its length known before; the samples are then those the synth renders.
TEST_F(AudioTest, ASynthesizedClipIsMadeOnFirstUse) {
    const std::vector<Tone> tones{Tone{0, 0.2f, 330, 660, Wave::Square, 0.4f, Envelope{}},
                                  Tone{0.1f, 0.3f, 220, 0, Wave::Noise, 0.2f, Envelope{}}};
    AudioClip clip = SynthClip("sweepClip", tones, 22050);
    const std::vector<float> want = RenderTones(tones, 22050);
    ASSERT_TRUE(clip.Data()->make) << "made before any use";
    audio::PlayOneShot(clip, 0.5f);  // headless: noted, not made
    EXPECT_TRUE(clip.Data()->make);
    EXPECT_FLOAT_EQ(clip.Length(), float(want.size()) / 22050.f);
    const std::vector<std::int16_t>& made = clip.Data()->Samples();
    EXPECT_FALSE(clip.Data()->make);
    ASSERT_EQ(made.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(made[i], std::int16_t(std::clamp(want[i], -1.f, 1.f) * 32767.f)) << i;
    EXPECT_FLOAT_EQ(clip.Length(), float(want.size()) / 22050.f);
}

}  // namespace
}  // namespace engine
