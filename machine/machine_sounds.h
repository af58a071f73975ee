#pragma once
// The slot machine's sounds, synthesized (the game ships no sound files). Each clip is named
// after the field it fills.
#include "engine/gfx/audio.h"

namespace Trelvani::machine_sounds {

engine::AudioClip SpinButton();         // "spinBtnClip"
engine::AudioClip WheelTick();          // "wheelClip"
engine::AudioClip WheelFinish();        // "wheelFinishClip"
engine::AudioClip WheelFinishEnding();  // "wheelFinishEndingClip"
engine::AudioClip ShieldReward();       // "shieldRewardSfx"
engine::AudioClip SimpleCoin();         // "simpleCoinSfx"
engine::AudioClip Jackpot();            // "jackpotSfx"
engine::AudioClip Woosh();              // "wooshSfx"
engine::AudioClip DrumRoll();           // "drumRoll"
engine::AudioClip Win();                // "winSfx"
engine::AudioClip Lose();               // "lsoeSfx"
engine::AudioClip EnergyRefill();       // "refillSfx"

}  // namespace Trelvani::machine_sounds
