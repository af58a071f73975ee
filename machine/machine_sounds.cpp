/*
 * Builds the clips of the slot machine, its coin effects, the raid and the energy refill as short
 * lists of tones handed to GameClip under a name. The functions share no changing state and can be
 * called in any order. Each tone begins with its start time and length, so tones that start
 * together sound as layers and staggered ones as a melody. Longer runs are built in loops, whose
 * counts and step times have to agree with the tones added after them.
 */
#include "machine/machine_sounds.h"

#include <vector>

#include "engine/gfx/synth.h"

namespace Trelvani::machine_sounds {

using namespace engine::sound_set;

namespace {

// Shared by the wheel tick, the reel stop and the drum roll hits, so a change here alters all
// three.
const Envelope kClick{0.001f, 0.01f, 0.1f, 0.02f};

}  // namespace

engine::AudioClip SpinButton() {
    return GameClip("spinBtnClip", {Tone{0, 0.05f, 330, 660, Wave::Square, 0.25f, kPluck},
                                    Tone{0.05f, 0.08f, 660, 990, Wave::Triangle, 0.3f, kPluck}});
}

engine::AudioClip WheelTick() {
    return GameClip("wheelClip", {Tone{0, 0.015f, 1800, 1200, Wave::Square, 0.18f, kClick}});
}

engine::AudioClip WheelFinish() {
    // Both tones start at 0: a falling square tone with a shorter burst of noise on top.
    return GameClip("wheelFinishClip", {Tone{0, 0.04f, 220, 110, Wave::Square, 0.3f, kClick},
                                        Tone{0, 0.03f, 0, 0, Wave::Noise, 0.15f, kClick}});
}

engine::AudioClip WheelFinishEnding() {
    return GameClip("wheelFinishEndingClip",
                    {Tone{0, 0.08f, 523, 0, Wave::Triangle, 0.3f, kPluck},
                     Tone{0.08f, 0.08f, 659, 0, Wave::Triangle, 0.3f, kPluck},
                     Tone{0.16f, 0.2f, 784, 0, Wave::Triangle, 0.35f, kPluck}});
}

engine::AudioClip ShieldReward() {
    std::vector<Tone> tones;
    const float notes[] = {392, 523, 659, 784, 1047};
    // The count must match the length of notes. Starts are 0.07 apart and each note lasts 0.12, so
    // neighbours overlap.
    for (int i = 0; i < 5; ++i)
        tones.push_back(Tone{i * 0.07f, 0.12f, notes[i], 0, Wave::Sine, 0.3f, kPluck});
    // Starts at 0.35, where a sixth note would fall (5 * 0.07), and rises from the pitch of the
    // last one.
    tones.push_back(
        Tone{0.35f, 0.4f, 1047, 1568, Wave::Triangle, 0.15f, Envelope{0.01f, 0.2f, 0.4f, 0.2f}});
    return GameClip("shieldRewardSfx", tones);
}

engine::AudioClip SimpleCoin() {
    return GameClip("simpleCoinSfx", {Tone{0, 0.05f, 1568, 0, Wave::Square, 0.2f, kPluck},
                                      Tone{0.06f, 0.2f, 2093, 0, Wave::Sine, 0.3f, kPluck}});
}

engine::AudioClip Jackpot() {
    return GameClip("jackpotSfx", {Tone{0, 0.06f, 2093, 0, Wave::Sine, 0.25f, kPluck},
                                   Tone{0.02f, 0.06f, 2637, 0, Wave::Sine, 0.2f, kPluck}});
}

engine::AudioClip Woosh() {
    return GameClip(
        "wooshSfx",
        {Tone{0, 0.25f, 0, 0, Wave::Noise, 0.25f, Envelope{0.08f, 0.1f, 0.5f, 0.1f}},
         Tone{0, 0.25f, 300, 80, Wave::Sine, 0.15f, Envelope{0.05f, 0.1f, 0.5f, 0.1f}}});
}

engine::AudioClip DrumRoll() {
    std::vector<Tone> tones;
    // Sixteen noise hits 0.06 apart, each a little louder than the one before: the level grows
    // from 0.1 to 0.28 at i = 15.
    for (int i = 0; i < 16; ++i)
        tones.push_back(Tone{i * 0.06f, 0.03f, 0, 0, Wave::Noise, 0.1f + 0.012f * i, kClick});
    // The closing low tone starts at 0.96, which is 16 * 0.06, right where the next hit would
    // come. Changing the number or spacing of the hits means moving it too.
    tones.push_back(
        Tone{0.96f, 0.2f, 90, 50, Wave::Sine, 0.5f, Envelope{0.002f, 0.15f, 0.2f, 0.15f}});
    return GameClip("drumRoll", tones);
}

engine::AudioClip Win() {
    std::vector<Tone> tones;
    const float notes[] = {523, 659, 784, 1047, 784, 1047};
    // Six notes, as many as the array holds; a step of 0.1 against a length of 0.12 lets each run
    // slightly into the next.
    for (int i = 0; i < 6; ++i)
        tones.push_back(Tone{i * 0.1f, 0.12f, notes[i], 0, Wave::Square, 0.18f, kPluck});
    return GameClip("winSfx", tones);
}

engine::AudioClip Lose() {
    return GameClip("lsoeSfx", {Tone{0, 0.2f, 392, 370, Wave::Triangle, 0.3f, kPluck},
                                Tone{0.22f, 0.2f, 349, 330, Wave::Triangle, 0.3f, kPluck},
                                Tone{0.44f, 0.5f, 311, 260, Wave::Triangle, 0.3f,
                                     Envelope{0.01f, 0.2f, 0.5f, 0.2f}}});
}

engine::AudioClip EnergyRefill() {
    return GameClip("refillSfx", {Tone{0, 0.12f, 440, 880, Wave::Sine, 0.3f, kPluck},
                                  Tone{0.1f, 0.15f, 880, 1320, Wave::Triangle, 0.2f, kPluck}});
}

}  // namespace Trelvani::machine_sounds
