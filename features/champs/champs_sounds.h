#pragma once
// The champs panels' sounds, synthesized.
#include "engine/gfx/audio.h"

namespace Trelvani::champs_sounds {

engine::AudioClip SuccessChooseHero();  // "successChooseHeroSfx"
engine::AudioClip DrumRoll();           // "drumRollSfx"

}  // namespace Trelvani::champs_sounds
