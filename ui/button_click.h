#pragma once
// Plays a click sound when the button on its own node is clicked: its own clip when set, else
// the common click sound, at its own volume.
#include "engine/core/component.h"
#include "engine/gfx/audio.h"

namespace Trelvani {

class ButtonClick : public engine::Component {
    NARVO_COMPONENT(ButtonClick)
public:
    // Scene-set.
    engine::AudioClip _buttonClip;  // optional
    float _audioClipVolume = 1.0f;

    void Awake() override;
};

}  // namespace Trelvani
