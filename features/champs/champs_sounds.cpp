/*
 * Builds the two clips the champs panels use, each from a list of tones handed to GameClip
 * together with the clip's name. Nothing is stored here, so every call builds its tones afresh.
 */
#include "features/champs/champs_sounds.h"

#include <vector>

#include "engine/gfx/synth.h"

namespace Trelvani::champs_sounds {

using namespace engine::sound_set;

namespace {
const Envelope kSnare{0.001f, 0.02f, 0.2f, 0.03f};
}  // namespace

engine::AudioClip SuccessChooseHero() {
    return GameClip("successChooseHeroSfx",
                    {Tone{0, 0.06f, 587, 0, Wave::Square, 0.22f, kPluck},
                     Tone{0.06f, 0.06f, 784, 0, Wave::Square, 0.22f, kPluck},
                     Tone{0.12f, 0.18f, 1175, 0, Wave::Triangle, 0.3f, kPluck}});
}

engine::AudioClip DrumRoll() {
    std::vector<Tone> tones;
    // The first field grows by 0.045 per step, so the last tone has 23 * 0.045 = 1.035, just short
    // of the closing pair at 1.1. The level rises with it from 0.08 to 0.195.
    for (int i = 0; i < 24; ++i)
        tones.push_back(
            Tone{i * 0.045f, 0.03f, 0, 0, Wave::Noise, 0.08f + 0.01f * float(i) / 2, kSnare});
    tones.push_back(
        Tone{1.1f, 0.3f, 110, 55, Wave::Sine, 0.5f, Envelope{0.002f, 0.1f, 0.5f, 0.3f}});
    tones.push_back(Tone{1.1f, 0.1f, 0, 0, Wave::Noise, 0.3f, kSnare});
    return GameClip("drumRollSfx", tones);
}

}  // namespace Trelvani::champs_sounds
