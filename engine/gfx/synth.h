#pragma once
// A small synth: tones (sine, square, triangle, saw, noise) with a pitch glide and an ADSR
// envelope, mixed into one mono clip.
#include <string>
#include <vector>

#include "engine/gfx/audio.h"

namespace engine {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Envelope {
    float attack = 0.005f;  // seconds to full level
    float decay = 0.05f;    // seconds down to sustain
    float sustain = 0.7f;   // level while held
    float release = 0.05f;  // seconds to silence after the tone's duration
};

// Envelope shapes that several sound sets share.
namespace envelopes {
inline constexpr Envelope kPluck{0.002f, 0.06f, 0.3f, 0.08f};  // a short plucked note
}  // namespace envelopes

struct Tone {
    float start = 0;         // seconds from the clip's start
    float duration = 0.1f;   // held time, before the release
    float frequency = 440;   // Hz at the start
    float frequencyEnd = 0;  // Hz at the end of the held time (0: no glide)
    Wave wave = Wave::Sine;
    float volume = 0.5f;
    Envelope envelope;
};

// Mono samples in [-1, 1]; the clip lasts until the last tone's release ends. Noise is
// deterministic (fixed seed), so a clip is the same on every run.
std::vector<float> RenderTones(const std::vector<Tone>& tones, int sampleRate = 44100);
AudioClip SynthClip(const std::string& name, const std::vector<Tone>& tones,
                    int sampleRate = 44100);

// What a file of game sounds starts from: `using namespace engine::sound_set;` names the tone
// types and the shared envelopes, and GameClip renders at the game sounds' one sample rate.
namespace sound_set {
using engine::Envelope;
using engine::Tone;
using engine::Wave;
using engine::envelopes::kPluck;

inline constexpr int kGameSampleRate = 22050;

inline AudioClip GameClip(const std::string& name, const std::vector<Tone>& tones) {
    return SynthClip(name, tones, kGameSampleRate);
}
}  // namespace sound_set

}  // namespace engine
