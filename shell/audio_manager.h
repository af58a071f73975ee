#pragma once
// The process-wide sound component: the background music (main theme, arena theme for the
// battleground scene) on the engine's one music player, paused and resumed with a nesting
// counter, and one-shot effects and the button click. Effects play only while the effects switch
// is on; the music follows the music switch. Every other part of the game plays sound through
// the static operations, which do nothing while there is no live instance.
#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/gfx/audio.h"

namespace Trelvani {

class SettingSO;

class AudioManager : public engine::Component {
    NARVO_COMPONENT(AudioManager)
public:
    AudioManager();
    ~AudioManager() override;

    // The newest instance; cleared when it is destroyed.
    static AudioManager* Instance;

    // Scene-set.
    engine::AudioClip _mainBGM;
    engine::AudioClip _arenaBGM;
    SettingSO* _setting = nullptr;
    engine::AudioClip _clickClip;
    // The one player of background music; its clip is the music in use. When it has no clip at
    // creation it starts with the main theme.
    engine::MusicPlayer* _audioSource = nullptr;

    // Plays `clip` once at `volume` (0..1) while effects are on; the music is not touched.
    static void PlayClip(const engine::AudioClip& clip, float volume);
    static void PlayClick(float volume);
    // Nested: the music resumes when the last outstanding pause is lifted; surplus resumes
    // never drive the counter below 0.
    static void PauseBGM();
    static void UnpauseBGM();
    // Plays the current clip from its beginning while music is on (a playing one restarts),
    // otherwise stops it. The pause counter is neither read nor changed.
    static void ResetBGM();
    // "BattlegroundScene": the arena theme, restarted on every call. Any other scene: the main
    // theme, started only when it is not already the player's clip.
    static void ChangeBGM(std::string_view sceneName);

    std::int32_t PauseCounter() const { return _pauseCounter; }

    // Becomes the instance, persists across scene loads, and applies the music switch.
    void Awake() override;
    void OnDestroy() override;

private:
    bool SfxOn() const;
    void ResetMusic();

    std::int32_t _pauseCounter = 0;
};

// The game's synthesized clips, named after the fields they fill: "mainBGM", "arenaBGM",
// "clickClip".
engine::AudioClip MakeMainBGMClip();
engine::AudioClip MakeArenaBGMClip();
engine::AudioClip MakeClickClip();

}  // namespace Trelvani
