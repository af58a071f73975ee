// The game's music and the button click, synthesized at start-up (the game ships no sound
// files). Each clip is named after the AudioManager field it fills.
#include <cmath>
#include <vector>

#include "engine/gfx/synth.h"
#include "shell/audio_manager.h"

namespace Trelvani {

using namespace engine::sound_set;

namespace {

float Midi(int note) { return 440.f * std::pow(2.f, float(note - 69) / 12.f); }

// Appends one voice: `notes` are MIDI numbers (0 is a rest), one per step of `step` seconds.
void AddVoice(std::vector<Tone>& out, const std::vector<int>& notes, float step, float hold,
              Wave wave, float volume, Envelope env) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] == 0) continue;
        out.push_back(Tone{float(i) * step, step * hold, Midi(notes[i]), 0, wave, volume, env});
    }
}

// A light percussion track: a noise tick on every beat, louder on the first of a bar.
void AddTicks(std::vector<Tone>& out, int beats, float beat, float volume) {
    for (int i = 0; i < beats; ++i) {
        const float v = (i % 4 == 0) ? volume : volume * 0.55f;
        out.push_back(Tone{float(i) * beat, 0.02f, 0, 0, Wave::Noise, v,
                           Envelope{0.001f, 0.015f, 0.2f, 0.03f}});
    }
}

}  // namespace

engine::AudioClip MakeMainBGMClip() {
    // 112 bpm, four bars in C major pentatonic, eighth-note melody over a walking bass.
    const float beat = 60.f / 112.f, eighth = beat / 2;
    std::vector<Tone> tones;
    const std::vector<int> melody = {72, 0,  76, 79, 81, 79, 76, 74, 72, 74, 76, 0,  79, 0, 76, 0,
                                     74, 0,  77, 81, 84, 81, 77, 74, 72, 0,  74, 76, 74, 0, 0,  0,
                                     72, 0,  76, 79, 81, 79, 76, 74, 81, 84, 81, 79, 76, 0, 79, 0,
                                     77, 76, 74, 72, 74, 76, 79, 76, 72, 0,  0,  0,  67, 0, 0,  0};
    AddVoice(tones, melody, eighth, 0.85f, Wave::Triangle, 0.22f,
             Envelope{0.01f, 0.08f, 0.6f, 0.06f});
    const std::vector<int> bass = {48, 52, 55, 52, 53, 57, 60, 57, 50, 53, 57, 53, 55, 59, 62, 55};
    AddVoice(tones, bass, beat, 0.9f, Wave::Sine, 0.28f, Envelope{0.01f, 0.1f, 0.7f, 0.05f});
    AddTicks(tones, 16, beat, 0.05f);
    return GameClip("mainBGM", tones);
}

engine::AudioClip MakeArenaBGMClip() {
    // 150 bpm, four bars in A minor, a driving square lead over an octave bass.
    const float beat = 60.f / 150.f, eighth = beat / 2;
    std::vector<Tone> tones;
    const std::vector<int> lead = {69, 0,  72, 69, 76, 0,  74, 72, 71, 0,  74, 71, 79, 0, 77, 76,
                                   69, 0,  72, 69, 77, 76, 74, 72, 71, 72, 74, 76, 0,  0, 68, 0,
                                   69, 0,  72, 69, 76, 0,  74, 72, 77, 0,  76, 74, 72, 0, 74, 0,
                                   76, 74, 72, 71, 72, 71, 69, 68, 69, 0,  0,  0,  64, 0, 0,  0};
    AddVoice(tones, lead, eighth, 0.7f, Wave::Square, 0.11f, Envelope{0.004f, 0.05f, 0.55f, 0.04f});
    std::vector<int> bass;
    const int roots[] = {45, 43, 41, 40};
    for (int bar = 0; bar < 4; ++bar)
        for (int i = 0; i < 8; ++i) bass.push_back(roots[bar] + (i % 2 ? 12 : 0));
    AddVoice(tones, bass, eighth, 0.8f, Wave::Saw, 0.12f, Envelope{0.004f, 0.04f, 0.6f, 0.03f});
    AddTicks(tones, 16, beat, 0.08f);
    return GameClip("arenaBGM", tones);
}

engine::AudioClip MakeClickClip() {
    // A short bright blip that falls in pitch.
    return engine::SynthClip(
        "clickClip",
        {Tone{0, 0.025f, 1500, 900, Wave::Sine, 0.6f, Envelope{0.001f, 0.01f, 0.5f, 0.03f}},
         Tone{0, 0.008f, 0, 0, Wave::Noise, 0.12f, Envelope{0.001f, 0.004f, 0.3f, 0.01f}}});
}

}  // namespace Trelvani
