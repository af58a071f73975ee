// The counters' synthesized sounds.
#include "engine/gfx/synth.h"
#include "features/counters/counters_feature.h"

namespace Trelvani::counters_sounds {

using namespace engine::sound_set;

// Builds the clip from two tones that overlap: the sine tone starts at 0.03, before the 0.05 long
// square tone has ended.
engine::AudioClip ShieldPlacement() {
    const Envelope click{0.001f, 0.01f, 0.1f, 0.02f};
    return GameClip("shieldPlacementSfx", {Tone{0, 0.05f, 880, 440, Wave::Square, 0.2f, click},
                                           Tone{0.03f, 0.15f, 1320, 0, Wave::Sine, 0.3f, kPluck}});
}

}  // namespace Trelvani::counters_sounds
