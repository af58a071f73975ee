/*
 * Plays one-shot sounds and one music track through SDL_mixer, and keeps a record of what was
 * played even when no device is open. PlayOneShot and MusicPlayer::Play record first, then, with a
 * device, fetch the clip's chunk from ChunkOf, which caches it in the clip data. Chunks depend on
 * the open device, so the shared State tracks which clips hold one and Close frees them before the
 * mixer shuts down. Times come from the clock given to SetClock.
 */
#include "engine/gfx/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/gfx/synth.h"

namespace engine {
namespace {

constexpr int kMusicChannel = 0;
constexpr int kDeviceRate = sound_set::kGameSampleRate;
constexpr std::size_t kMaxRecords = 4096;

struct State {
    bool device = false;
    bool ownsSdlAudio = false;
    std::deque<SoundRecord> records;
    // Keeps growing when old records are dropped or cleared, so an index taken earlier remains a
    // valid mark for SoundsSince.
    std::size_t next = 0;
    std::function<double()> clock;
    MusicPlayer music;
    // Plain pointers, valid because the AudioClipData destructor removes itself from both sets.
    std::unordered_set<AudioClipData*> withChunk;  // clips holding a chunk of the open device
    std::unordered_set<AudioClipData*> clips;      // every clip alive
};

// Never destroyed, so clips that outlive static destruction order can still look at it.
State& S() {
    static State* s = new State;
    return *s;
}

void Record(const AudioClip& clip, float volume, bool music) {
    State& s = S();
    s.records.push_back(SoundRecord{s.next++, clip.Name(), volume, audio::Now(), music});
    while (s.records.size() > kMaxRecords) s.records.pop_front();
}

// Appends the lowest byte first, whatever the machine's byte order: 300 in 2 bytes becomes 44, 1.
void PutLe(std::vector<Uint8>& v, Uint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(Uint8(value >> (8 * i)));
}

// The clip as a chunk in the device's format: its own samples where they are in that format
// already (the device runs at the game sounds' rate, mono), else a converted copy (a WAV in
// memory, converted by SDL_mixer).
Mix_Chunk* ChunkOf(const AudioClip& clip) {
    AudioClipData* d = clip.Data();
    if (!d) return nullptr;
    if (d->chunk) return d->chunk;
    const std::vector<std::int16_t>& samples = d->Samples();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Asks for the format the mixer actually runs in, which need not be the one requested in Open.
    if (!samples.empty() && Mix_QuerySpec(&rate, &format, &channels) != 0 &&
        rate == d->sampleRate && format == AUDIO_S16SYS && channels == 1) {
        // The chunk points into the samples without copying them, so that vector must not be
        // reallocated while the chunk exists. Samples() changes it only on the call that generates
        // it, which has already happened here.
        d->chunk =
            Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(samples.data())),
                              Uint32(samples.size() * sizeof(std::int16_t)));
        if (d->chunk) {
            S().withChunk.insert(d);
            return d->chunk;
        }
    }
    std::vector<Uint8> wav;
    const Uint32 dataBytes = Uint32(samples.size() * 2);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The size leaves out the first 8 bytes: 4 for WAVE, 24 for the format block and 8 for the
    // data header make 36. For 1000 samples the field holds 2036.
    PutLe(wav, 36 + dataBytes, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 1, 2);  // mono
    PutLe(wav, Uint32(d->sampleRate), 4);
    // Bytes per second, then bytes per frame and bits per sample, all for one 16-bit channel.
    PutLe(wav, Uint32(d->sampleRate * 2), 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutLe(wav, dataBytes, 4);
    for (std::int16_t sample : samples) PutLe(wav, Uint16(sample), 2);
    // Loading makes its own buffer, so wav may go away on return; the 1 makes the mixer close rw.
    if (SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size())))
        d->chunk = Mix_LoadWAV_RW(rw, 1);
    // A failure is not cached: the next play tries again.
    if (d->chunk)
        S().withChunk.insert(d);
    else
        log::Warning("Sound could not be loaded: {}", d->name);
    return d->chunk;
}

// Rounds to the nearest mixer step: 0.7 of 128 is 89.6, which gives 90.
int MixVolume(float v) { return int(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

AudioClipData::AudioClipData() { S().clips.insert(this); }

AudioClipData::~AudioClipData() {
    S().clips.erase(this);
    // A chunk exists only while the device that made it is open (Close frees them all).
    if (!chunk) return;
    // Runs before the samples member is destroyed, which the chunk may point into; SDL_mixer halts
    // channels still playing a chunk when it is freed.
    S().withChunk.erase(this);
    Mix_FreeChunk(chunk);
}

namespace {
std::vector<std::int16_t> ToPcm(const std::vector<float>& samples) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    // Clamping keeps values beyond full scale from overflowing 16 bits; -1 maps to -32767.
    for (float f : samples) out.push_back(std::int16_t(std::clamp(f, -1.f, 1.f) * 32767.f));
    return out;
}
}  // namespace

// Generates a deferred clip's samples on the first call and drops the generator, so later calls
// return the stored ones. The result is cut or padded with silence to the announced count: 990
// samples for a count of 1000 get ten zeros.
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
    // Gives a clip without data something lasting to return a reference to.
    static const std::string none;
    return data_ ? data_->name : none;
}

float AudioClip::Length() const {
    return data_ && data_->sampleRate > 0 ? float(data_->SampleCount()) / float(data_->sampleRate)
                                          : 0.f;
}

void MusicPlayer::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (S().device) Mix_Volume(kMusicChannel, MixVolume(volume_));
}

void MusicPlayer::Play() {
    if (!clip_) return;
    Record(clip_, volume_, true);
    // State and start time are set even without a device, since IsPlaying then works from the
    // clock.
    state_ = State::Playing;
    startedAt_ = audio::Now();
    if (!S().device) return;
    if (Mix_Chunk* c = ChunkOf(clip_)) {
        // Sent again because a volume set while no device was open never reached the mixer.
        Mix_Volume(kMusicChannel, MixVolume(volume_));
        Mix_PlayChannel(kMusicChannel, c, loop_ ? -1 : 0);
    }
}

void MusicPlayer::Stop() {
    state_ = State::Stopped;
    if (S().device) Mix_HaltChannel(kMusicChannel);
}

void MusicPlayer::Pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    pausedAt_ = audio::Now();
    if (S().device) Mix_Pause(kMusicChannel);
}

void MusicPlayer::Resume() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    // Moves the start by the length of the pause: started at 10, paused at 12 and resumed at 20,
    // it becomes 18, so 2 seconds still count as played.
    startedAt_ += audio::Now() - pausedAt_;
    if (S().device) Mix_Resume(kMusicChannel);
}

bool MusicPlayer::IsPlaying() const {
    if (state_ != State::Playing) return false;
    if (S().device) return Mix_Playing(kMusicChannel) != 0 && Mix_Paused(kMusicChannel) == 0;
    // Without a device, a looping track plays until stopped and any other until its length has
    // passed on the clock.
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
    // Audio that was already initialised elsewhere is left unowned, so Close does not shut it
    // down.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::Warning("No audio device: {}", SDL_GetError());
            return false;
        }
        s.ownsSdlAudio = true;
    }
    // At the rate the game's sounds are made at, in mono like them: their samples are played as
    // they are, without a converted copy of each (the sound server does the rest).
    if (Mix_OpenAudio(kDeviceRate, AUDIO_S16SYS, 1, 512) != 0) {
        log::Warning("No audio device: {}", Mix_GetError());
        if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.ownsSdlAudio = false;
        return false;
    }
    Mix_AllocateChannels(16);
    Mix_ReserveChannels(1);  // channel 0 is the music player's
    s.device = true;
    return true;
}

// The order matters: channels are halted before their chunks are freed, and chunks are freed while
// the mixer is still open.
void Close() {
    State& s = S();
    if (!s.device) return;
    Mix_HaltChannel(-1);
    s.music.Stop();
    // Chunks are in the device's format: freed with it; a clip played later makes a new one.
    for (AudioClipData* d : s.withChunk) {
        Mix_FreeChunk(d->chunk);
        // Lets ChunkOf build a new chunk after a reopen and keeps the clip's destructor from
        // freeing this one twice.
        d->chunk = nullptr;
    }
    s.withChunk.clear();
    s.device = false;
    Mix_CloseAudio();
    if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.ownsSdlAudio = false;
}

bool DeviceOpen() { return S().device; }

void PlayOneShot(const AudioClip& clip, float volume) {
    if (!clip) return;
    Record(clip, volume, false);
    if (!S().device) return;
    if (Mix_Chunk* c = ChunkOf(clip)) {
        // Picks a free channel outside the reserved one. With all of them busy it returns -1 and
        // the sound is not heard, though it is recorded.
        int channel = Mix_PlayChannel(-1, c, 0);
        // Set for each sound, because a channel keeps the volume of the one before.
        if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
    }
}

MusicPlayer& Music() { return S().music; }

Usage CurrentUsage() {
    Usage u;
    for (const AudioClipData* d : S().clips) {
        u.sampleBytes += d->samples.capacity() * sizeof(std::int16_t);
        const auto* own = reinterpret_cast<const Uint8*>(d->samples.data());
        // A chunk that borrows the clip's samples is already counted in sampleBytes; only
        // converted copies are added.
        if (d->chunk && d->chunk->abuf != own) u.deviceBytes += d->chunk->alen;
    }
    return u;
}

// Take NextSoundIndex before an action and pass it here to get the sounds played since. Records
// already dropped by the kMaxRecords limit are absent.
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
