/*
 * Routes music and effects through one live component, reached by static calls that check Instance
 * first. Awake publishes the instance, gives the shared music player a clip and then applies the
 * music switch. Later scene changes swap the clip and restart it through ResetMusic, while pauses
 * are counted separately so that overlapping requests can nest.
 */
#include "shell/audio_manager.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "shell/scene_name.h"
#include "shell/setting_so.h"

namespace Trelvani {

AudioManager* AudioManager::Instance = nullptr;

AudioManager::AudioManager() : _audioSource(&engine::audio::Music()) {}

AudioManager::~AudioManager() {
    // An older copy that dies after a newer one woke must leave the newer one's pointer in place.
    if (Instance == this) Instance = nullptr;
}

void AudioManager::Awake() {
    Instance = this;
    engine::DontDestroyOnLoad(node());
    // The clip must be in place before ResetMusic below, which may start playing at once.
    if (_audioSource && !_audioSource->Clip()) _audioSource->SetClip(_mainBGM);
    if (_audioSource) _audioSource->SetLoop(true);
    ResetMusic();
}

void AudioManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

bool AudioManager::SfxOn() const { return _setting && _setting->Sfx(); }

void AudioManager::ResetMusic() {
    if (!_audioSource) return;
    if (_setting && _setting->Bgm())
        _audioSource->Play();
    else
        _audioSource->Stop();
}

void AudioManager::PlayClip(const engine::AudioClip& clip, float volume) {
    if (!Instance || !Instance->SfxOn()) return;
    engine::audio::PlayOneShot(clip, volume);
}

void AudioManager::PlayClick(float volume) {
    if (!Instance) return;
    PlayClip(Instance->_clickClip, volume);
}

void AudioManager::PauseBGM() {
    if (!Instance) return;
    ++Instance->_pauseCounter;
    if (Instance->_audioSource) Instance->_audioSource->Pause();
}

void AudioManager::UnpauseBGM() {
    if (!Instance) return;
    // After two pauses the first call leaves 1 and stays silent; the second reaches 0 and resumes.
    if (--Instance->_pauseCounter <= 0) {
        Instance->_pauseCounter = 0;
        if (Instance->_audioSource) Instance->_audioSource->Resume();
    }
}

void AudioManager::ResetBGM() {
    if (Instance) Instance->ResetMusic();
}

void AudioManager::ChangeBGM(std::string_view sceneName) {
    if (!Instance || !Instance->_audioSource) return;
    engine::MusicPlayer& player = *Instance->_audioSource;
    if (sceneName == SceneName::BattlegroundScene) {
        player.SetClip(Instance->_arenaBGM);
        ResetBGM();
        return;
    }
    // Moving between two scenes that share the main theme leaves it playing from where it is.
    if (player.Clip() == Instance->_mainBGM) return;
    player.SetClip(Instance->_mainBGM);
    ResetBGM();
}

}  // namespace Trelvani
