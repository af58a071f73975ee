#pragma once
// Audio: clip handles, one music player and one-shot effects on SDL_mixer. Clips come from the
// synth (engine/gfx/synth.h); the game ships no sound files. Every play is also noted by the
// recording backend (clip name, volume as requested, game time), which is all there is when
// the process runs headless or without an audio device; tests and automation read it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

struct AudioClipData {
    std::string name;
    int sampleRate = 44100;
    Mix_Chunk* chunk = nullptr;  // made on first play with a device
    // The mono samples, made on first use for a clip given as a way to make them.
    const std::vector<std::int16_t>& Samples();
    std::size_t SampleCount() const { return make ? count : samples.size(); }
    std::vector<std::int16_t> samples;
    std::function<std::vector<float>()> make;  // until the samples are made
    std::size_t count = 0;                     // of the samples `make` gives
    AudioClipData();
    ~AudioClipData();
    AudioClipData(const AudioClipData&) = delete;
    AudioClipData& operator=(const AudioClipData&) = delete;
};

// A shared handle; copies refer to the same clip. A default handle is "no clip".
class AudioClip {
public:
    AudioClip() = default;
    explicit AudioClip(std::shared_ptr<AudioClipData> data) : data_(std::move(data)) {}
    // Mono samples in [-1, 1] (clamped).
    static AudioClip FromSamples(std::string name, const std::vector<float>& samples,
                                 int sampleRate = 44100);
    // A clip of `count` samples that `make` gives (in [-1, 1], clamped) when they are first
    // needed: a clip that is never played with a device is never made.
    static AudioClip Deferred(std::string name, std::size_t count, int sampleRate,
                              std::function<std::vector<float>()> make);

    explicit operator bool() const { return data_ != nullptr; }
    const std::string& Name() const;
    float Length() const;  // seconds
    AudioClipData* Data() const { return data_.get(); }
    bool operator==(const AudioClip& o) const { return data_ == o.data_; }

private:
    std::shared_ptr<AudioClipData> data_;
};

struct SoundRecord {
    std::size_t index = 0;
    std::string clip;
    float volume = 1.0f;  // as requested, before clamping
    double time = 0;      // game time of the play
    bool music = false;   // started by the music player
};

// The one music player. Play starts the clip from the beginning; Pause keeps the position for
// Resume; Stop forgets it.
class MusicPlayer {
public:
    void SetClip(const AudioClip& clip) { clip_ = clip; }
    const AudioClip& Clip() const { return clip_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool Loop() const { return loop_; }
    void SetVolume(float volume);
    float Volume() const { return volume_; }

    void Play();
    void Play(const AudioClip& clip, bool loop) {
        clip_ = clip;
        loop_ = loop;
        Play();
    }
    void Stop();
    void Pause();
    void Resume();
    bool IsPlaying() const;  // false while paused or stopped, and after a non-looping clip ended
    bool IsPaused() const { return state_ == State::Paused; }

private:
    enum class State { Stopped, Playing, Paused };
    AudioClip clip_;
    bool loop_ = true;
    float volume_ = 1.0f;
    State state_ = State::Stopped;
    double startedAt_ = 0;  // game time, for the recording backend's notion of "still playing"
    double pausedAt_ = 0;
};

namespace audio {

// Opens the mixer device, unless headless (SDL's dummy audio driver then, and recording only).
// Without a device the recording backend still works; returns whether a device is open.
bool Open(bool headless);
void Close();
bool DeviceOpen();

// A one-shot effect at `volume` clamped to 0..1. Recorded with the volume as given.
void PlayOneShot(const AudioClip& clip, float volume = 1.0f);
MusicPlayer& Music();

// What the clips hold now: their samples, and their copies made for the open device.
struct Usage {
    std::size_t sampleBytes = 0, deviceBytes = 0;
};
Usage CurrentUsage();

std::vector<SoundRecord> SoundsSince(std::size_t since);
std::size_t NextSoundIndex();
void ClearSounds();

// The game time that records carry (the engine's time since start); set by the frame loop's
// owner. Default: 0.
void SetClock(std::function<double()> clock);
double Now();

}  // namespace audio
}  // namespace engine
