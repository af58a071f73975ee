#pragma once
// The magic cash sounds, synthesized; each clip is named after the field it fills.
#include "engine/gfx/audio.h"

namespace Trelvani::magiccash_sounds {

engine::AudioClip RewardMagicCash();  // "rewardMagicCashSfx"
engine::AudioClip Hooray();           // "hooraySfx"
engine::AudioClip RewardOther();      // "rewardOtherSfx"
engine::AudioClip Poof();             // "poofSfx"

}  // namespace Trelvani::magiccash_sounds
