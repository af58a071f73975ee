/*
 * Builds sound clips from lists of tones, each tone giving its start, length, pitch, glide target,
 * wave, level and envelope, and passes the list to GameClip with the clip's name. No state is kept
 * here between calls.
 */
#include "features/magiccash/magiccash_sounds.h"

#include <vector>

#include "engine/gfx/synth.h"

namespace Trelvani::magiccash_sounds {

using namespace engine::sound_set;

namespace {

const Envelope kBrass{0.02f, 0.08f, 0.7f, 0.15f};

}  // namespace

engine::AudioClip RewardMagicCash() {
    // A rising fanfare: three short calls and a held chord.
    std::vector<Tone> tones;
    const float calls[] = {392, 523, 659};
    // The calls start at 0, 0.12 and 0.24 and run 0.09 each, so the last ends at 0.33, just before
    // the chord enters at 0.38.
    for (int i = 0; i < 3; ++i)
        tones.push_back(Tone{i * 0.12f, 0.09f, calls[i], 0, Wave::Saw, 0.22f, kBrass});
    // A shared start makes these a chord whose levels add up: 3 x 0.16 = 0.48.
    for (float f : {523.f, 659.f, 784.f})
        tones.push_back(Tone{0.38f, 0.5f, f, 0, Wave::Saw, 0.16f, kBrass});
    return GameClip("rewardMagicCashSfx", tones);
}

engine::AudioClip Hooray() {
    // A crowd's cheer: noise swelling and falling, with a whistle gliding up.
    return GameClip(
        "hooraySfx",
        {Tone{0, 0.7f, 0, 0, Wave::Noise, 0.18f, Envelope{0.15f, 0.2f, 0.6f, 0.4f}},
         Tone{0.05f, 0.45f, 900, 1900, Wave::Sine, 0.12f, Envelope{0.05f, 0.1f, 0.8f, 0.2f}}});
}

engine::AudioClip RewardOther() {
    return GameClip("rewardOtherSfx", {Tone{0, 0.08f, 659, 0, Wave::Triangle, 0.3f, kPluck},
                                       Tone{0.09f, 0.08f, 784, 0, Wave::Triangle, 0.3f, kPluck},
                                       Tone{0.18f, 0.25f, 1047, 0, Wave::Triangle, 0.32f, kPluck}});
}

engine::AudioClip Poof() {
    return GameClip(
        "poofSfx",
        {Tone{0, 0.12f, 0, 0, Wave::Noise, 0.3f, Envelope{0.005f, 0.08f, 0.2f, 0.12f}},
         Tone{0, 0.12f, 300, 80, Wave::Sine, 0.25f, Envelope{0.005f, 0.06f, 0.3f, 0.1f}}});
}

}  // namespace Trelvani::magiccash_sounds
