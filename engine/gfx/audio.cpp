#include "engine/gfx/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/gfx/synth.h"

namespace engine {
namespace {

constexpr int kMusicChannel = 0;
constexpr int kVoices = 16;  // voice 0 is the music player's
constexpr int kDeviceRate = sound_set::kGameSampleRate;
constexpr int kFullVolume = 128;
constexpr std::size_t kMaxRecords = 4096;

// One sound playing on the device. Read by the device's thread in Mix; changed by the main
// thread only with the device locked.
struct Voice {
    const DeviceSound* sound = nullptr;  // null: free
    const AudioClipData* clip = nullptr;
    std::size_t position = 0;
    int volume = kFullVolume;
    bool loop = false;
    bool paused = false;
};

struct State {
    bool device = false;
    bool ownsSdlAudio = false;
    SDL_AudioDeviceID deviceId = 0;
    Voice voices[kVoices];
    std::vector<int> mixed;  // the device thread's sum of one buffer
    int musicVolume = kFullVolume;
    std::deque<SoundRecord> records;
    std::size_t next = 0;
    std::function<double()> clock;
    MusicPlayer music;
    std::unordered_set<AudioClipData*> withChunk;  // clips holding a sound of the open device
    std::unordered_set<AudioClipData*> clips;      // every clip alive
};

// Never destroyed, so clips that outlive static destruction order can still look at it.
State& S() {
    static State* s = new State;
    return *s;
}

// Holds the device's thread off the voices for as long as it lives.
class DeviceLock {
public:
    DeviceLock() : id_(S().device ? S().deviceId : 0) {
        if (id_) SDL_LockAudioDevice(id_);
    }
    ~DeviceLock() {
        if (id_) SDL_UnlockAudioDevice(id_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID id_;
};

// The device's callback: every playing voice at its volume, summed and clamped.
void Mix(void*, Uint8* stream, int len) {
    State& s = S();
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t n = std::size_t(len) / sizeof(std::int16_t);
    if (s.mixed.size() < n) s.mixed.resize(n);  // only when the device asks for more than set
    std::fill(s.mixed.begin(), s.mixed.begin() + std::ptrdiff_t(n), 0);
    for (Voice& v : s.voices) {
        if (!v.sound || v.paused) continue;
        for (std::size_t i = 0; i < n; ++i) {
            if (v.position >= v.sound->frames) {
                if (!v.loop || v.sound->frames == 0) {
                    v = Voice{};
                    break;
                }
                v.position = 0;
            }
            s.mixed[i] += int(v.sound->pcm[v.position++]) * v.volume;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::int16_t(std::clamp(s.mixed[i] / kFullVolume, -32768, 32767));
}

void Record(const AudioClip& clip, float volume, bool music) {
    State& s = S();
    s.records.push_back(SoundRecord{s.next++, clip.Name(), volume, audio::Now(), music});
    while (s.records.size() > kMaxRecords) s.records.pop_front();
}

// The clip's sound for the open device: its own samples where they are at the device's rate
// (the game's sounds are), else a converted copy.
const DeviceSound* SoundOf(const AudioClip& clip) {
    AudioClipData* d = clip.Data();
    if (!d) return nullptr;
    if (d->device) return d->device.get();
    const std::vector<std::int16_t>& samples = d->Samples();
    auto sound = std::make_unique<DeviceSound>();
    if (d->sampleRate == kDeviceRate || samples.empty()) {
        sound->pcm = samples.data();
        sound->frames = samples.size();
    } else {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, d->sampleRate, AUDIO_S16SYS, 1, kDeviceRate) <
            0) {
            log::Warning("Sound could not be loaded: {}", d->name);
            return nullptr;
        }
        const int bytes = int(samples.size() * sizeof(std::int16_t));
        std::vector<Uint8> work(std::size_t(bytes) * std::size_t(std::max(1, cvt.len_mult)));
        std::memcpy(work.data(), samples.data(), std::size_t(bytes));
        cvt.buf = work.data();
        cvt.len = bytes;
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            log::Warning("Sound could not be loaded: {}", d->name);
            return nullptr;
        }
        const std::size_t made = std::size_t(cvt.needed ? cvt.len_cvt : bytes) / 2;
        sound->copy.resize(made);
        std::memcpy(sound->copy.data(), work.data(), made * 2);
        sound->pcm = sound->copy.data();
        sound->frames = made;
    }
    d->device = std::move(sound);
    S().withChunk.insert(d);
    return d->device.get();
}

int VoiceVolume(float v) { return int(std::clamp(v, 0.f, 1.f) * kFullVolume + 0.5f); }

// Starts `sound` on voice `index`, or on the first free effect voice when `index` is negative.
// Nothing plays when every voice is busy.
void Start(int index, const AudioClipData* clip, const DeviceSound* sound, int volume, bool loop) {
    State& s = S();
    DeviceLock lock;
    if (index < 0) {
        for (int i = kMusicChannel + 1; i < kVoices && index < 0; ++i)
            if (!s.voices[i].sound) index = i;
        if (index < 0) return;
    }
    s.voices[index] = Voice{sound, clip, 0, volume, loop, false};
}

}  // namespace

AudioClipData::AudioClipData() { S().clips.insert(this); }

AudioClipData::~AudioClipData() {
    State& s = S();
    s.clips.erase(this);
    // A device sound exists only while the device that made it is open (Close frees them all).
    if (!device) return;
    {
        DeviceLock lock;
        for (Voice& v : s.voices)
            if (v.clip == this) v = Voice{};
    }
    s.withChunk.erase(this);
}

namespace {
std::vector<std::int16_t> ToPcm(const std::vector<float>& samples) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    for (float f : samples) out.push_back(std::int16_t(std::clamp(f, -1.f, 1.f) * 32767.f));
    return out;
}
}  // namespace

const std::vector<std::int16_t>& AudioClipData::Samples() {
    if (make) {
        samples = ToPcm(make());
        samples.resize(count);
        make = nullptr;
    }
    return samples;
}

AudioClip AudioClip::FromSamples(std::string name, const std::vector<float>& samples,
                                 int sampleRate) {
    auto d = std::make_shared<AudioClipData>();
    d->name = std::move(name);
    d->sampleRate = sampleRate;
    d->samples = ToPcm(samples);
    return AudioClip(std::move(d));
}

AudioClip AudioClip::Deferred(std::string name, std::size_t count, int sampleRate,
                              std::function<std::vector<float>()> make) {
    auto d = std::make_shared<AudioClipData>();
    d->name = std::move(name);
    d->sampleRate = sampleRate;
    d->count = count;
    d->make = std::move(make);
    return AudioClip(std::move(d));
}

const std::string& AudioClip::Name() const {
    static const std::string none;
    return data_ ? data_->name : none;
}

float AudioClip::Length() const {
    return data_ && data_->sampleRate > 0 ? float(data_->SampleCount()) / float(data_->sampleRate)
                                          : 0.f;
}

void MusicPlayer::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (!S().device) return;
    DeviceLock lock;
    S().voices[kMusicChannel].volume = VoiceVolume(volume_);
}

void MusicPlayer::Play() {
    if (!clip_) return;
    Record(clip_, volume_, true);
    state_ = State::Playing;
    startedAt_ = audio::Now();
    if (!S().device) return;
    if (const DeviceSound* sound = SoundOf(clip_))
        Start(kMusicChannel, clip_.Data(), sound, VoiceVolume(volume_), loop_);
}

void MusicPlayer::Stop() {
    state_ = State::Stopped;
    if (!S().device) return;
    DeviceLock lock;
    S().voices[kMusicChannel] = Voice{};
}

void MusicPlayer::Pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    pausedAt_ = audio::Now();
    if (!S().device) return;
    DeviceLock lock;
    S().voices[kMusicChannel].paused = true;
}

void MusicPlayer::Resume() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    startedAt_ += audio::Now() - pausedAt_;
    if (!S().device) return;
    DeviceLock lock;
    S().voices[kMusicChannel].paused = false;
}

bool MusicPlayer::IsPlaying() const {
    if (state_ != State::Playing) return false;
    if (S().device) {
        DeviceLock lock;
        const Voice& v = S().voices[kMusicChannel];
        return v.sound != nullptr && !v.paused;
    }
    return loop_ || audio::Now() - startedAt_ < clip_.Length();
}

namespace audio {

bool Open(bool headless) {
    State& s = S();
    if (s.device) return true;
    if (headless) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        return false;  // recording only
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::Warning("No audio device: {}", SDL_GetError());
            return false;
        }
        s.ownsSdlAudio = true;
    }
    // At the rate the game's sounds are made at, in mono like them: their samples are played as
    // they are, without a converted copy of each (SDL and the sound server do the rest).
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Mix;
    SDL_AudioSpec have{};
    s.deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.deviceId == 0) {
        log::Warning("No audio device: {}", SDL_GetError());
        if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.ownsSdlAudio = false;
        return false;
    }
    s.mixed.assign(std::size_t(have.samples) * std::max<std::size_t>(1, have.channels), 0);
    for (Voice& v : s.voices) v = Voice{};
    s.device = true;
    SDL_PauseAudioDevice(s.deviceId, 0);
    return true;
}

void Close() {
    State& s = S();
    if (!s.device) return;
    s.music.Stop();
    // No callback runs after this: the voices and the sounds can go.
    SDL_CloseAudioDevice(s.deviceId);
    s.deviceId = 0;
    s.device = false;
    for (Voice& v : s.voices) v = Voice{};
    // Sounds are in the device's format: freed with it; a clip played later makes a new one.
    for (AudioClipData* d : s.withChunk) d->device.reset();
    s.withChunk.clear();
    if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.ownsSdlAudio = false;
}

bool DeviceOpen() { return S().device; }

void PlayOneShot(const AudioClip& clip, float volume) {
    if (!clip) return;
    Record(clip, volume, false);
    if (!S().device) return;
    if (const DeviceSound* sound = SoundOf(clip))
        Start(-1, clip.Data(), sound, VoiceVolume(volume), false);
}

MusicPlayer& Music() { return S().music; }

Usage CurrentUsage() {
    Usage u;
    for (const AudioClipData* d : S().clips) {
        u.sampleBytes += d->samples.capacity() * sizeof(std::int16_t);
        if (d->device) u.deviceBytes += d->device->copy.capacity() * sizeof(std::int16_t);
    }
    return u;
}

std::vector<SoundRecord> SoundsSince(std::size_t since) {
    std::vector<SoundRecord> out;
    for (auto& r : S().records)
        if (r.index >= since) out.push_back(r);
    return out;
}

std::size_t NextSoundIndex() { return S().next; }

void ClearSounds() { S().records.clear(); }

void SetClock(std::function<double()> clock) { S().clock = std::move(clock); }

double Now() {
    auto& c = S().clock;
    return c ? c() : 0.0;
}

}  // namespace audio
}  // namespace engine
