/*
 * Turns a list of tones into mono float samples by adding each tone's enveloped waveform into one
 * buffer. ToneSampleCount sizes that buffer, and RenderTones then walks every tone from its start
 * through its release. SynthClip works out the length at once but hands the rendering over as a
 * closure, so both have to reach the same length from the same tones and the same clamped rate.
 */
#include "engine/gfx/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {
std::size_t ToneSampleCount(const std::vector<Tone>& tones, int sampleRate) {
    float length = 0;
    for (auto& t : tones)
        length = std::max(length, std::max(0.f, t.start) + std::max(0.f, t.duration) +
                                      std::max(0.f, t.envelope.release));
    length = std::min(length, 60.f);
    // The extra sample keeps the buffer from being empty even without tones; 0.5 s at 22050 Hz
    // gives 11025 + 1 samples.
    return std::size_t(length * sampleRate) + 1;
}
}  // namespace

std::vector<float> RenderTones(const std::vector<Tone>& tones, int sampleRate) {
    sampleRate = std::clamp(sampleRate, 8000, 192000);
    std::vector<float> out(ToneSampleCount(tones, sampleRate), 0.f);
    const double twoPi = 6.283185307179586;
    for (auto& t : tones) {
        const Envelope& e = t.envelope;
        const double dur = std::max(0.f, t.duration);
        const double total = dur + std::max(0.f, e.release);
        const std::size_t first = std::size_t(std::max(0.f, t.start) * sampleRate);
        const std::size_t count = std::size_t(total * sampleRate);
        const double f0 = t.frequency, f1 = t.frequencyEnd > 0 ? t.frequencyEnd : t.frequency;
        std::uint32_t noise = 0x12345678u;
        double phase = 0;
        float held = 0;  // level when the release begins
        // The buffer ends at 60 seconds at the latest, so the second test cuts off a tone that
        // reaches past it.
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double time = double(i) / sampleRate;
            float level;
            if (time < dur) {
                if (time < e.attack)
                    level = float(time / std::max(1e-6f, e.attack));
                else if (time < e.attack + e.decay)
                    level = float(1.0 -
                                  (1.0 - e.sustain) * (time - e.attack) / std::max(1e-6f, e.decay));
                else
                    level = e.sustain;
                // A tone shorter than its attack releases from the level it got to: 0.05 s held
                // with a 0.1 s attack fades from about 0.5. Without held time this stays 0 and the
                // release is silent.
                held = level;
            } else {
                level = float(held * (1.0 - (time - dur) / std::max(1e-6f, e.release)));
            }
            const double progress = dur > 0 ? std::min(1.0, time / dur) : 1.0;
            const double freq = f0 + (f1 - f0) * progress;
            // Adding up the phase sample by sample keeps the wave continuous while the pitch
            // glides.
            phase += freq / sampleRate;
            phase -= std::floor(phase);
            float v = 0;
            switch (t.wave) {
                case Wave::Sine:
                    v = float(std::sin(twoPi * phase));
                    break;
                case Wave::Square:
                    v = phase < 0.5 ? 0.8f : -0.8f;
                    break;
                case Wave::Triangle:
                    v = float(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
                    break;
                case Wave::Saw:
                    v = float(2 * phase - 1) * 0.8f;
                    break;
                case Wave::Noise:
                    // Xorshift would stay at zero forever from a zero state, hence the nonzero
                    // seed.
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    v = float(noise) / 2147483648.f - 1.f;
                    break;
            }
            out[first + i] += v * level * t.volume;
        }
    }
    return out;
}

AudioClip SynthClip(const std::string& name, const std::vector<Tone>& tones, int sampleRate) {
    // Made on first use: a sound the player never hears costs no time at start and no memory.
    return AudioClip::Deferred(name, ToneSampleCount(tones, std::clamp(sampleRate, 8000, 192000)),
                               sampleRate,
                               [tones, sampleRate] { return RenderTones(tones, sampleRate); });
}

}  // namespace engine
