#include "ui/button_click.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "shell/audio_manager.h"

namespace Trelvani {

void ButtonClick::Awake() {
    auto* button = GetComponent<engine::Button>();
    if (!button) return;
    // Held weakly, so a click after this component is gone does nothing.
    engine::Weak<ButtonClick> self(this);
    button->AddListener([self] {
        ButtonClick* c = self.get();
        if (!c) return;
        if (c->_buttonClip)
            AudioManager::PlayClip(c->_buttonClip, c->_audioClipVolume);
        else
            AudioManager::PlayClick(c->_audioClipVolume);
    });
}

}  // namespace Trelvani
