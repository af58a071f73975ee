/*
 * Fills and opens the reward panel, plays its sound and books ClosePanel; widgets that are unset
 * or gone are skipped, and the sound and the timer still run.
 */
#include "machine/general_animate_reward_manager.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "shell/audio_manager.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

void GeneralAnimateRewardManager::ShowReward(const std::string& badgeStr,
                                             const std::string& rewardItemName,
                                             const engine::AudioClip& audioClip, float closeDelay) {
    if (auto* badge = _badgeText.get()) badge->text = badgeStr;
    if (auto* image = _itemImage.get(); image && _spritesGallerySO)
        image->sprite = _spritesGallerySO->FindImage(rewardItemName, false);
    if (auto* panel = _panel.get()) panel->SetActive(true);
    AudioManager::PlayClip(audioClip, 1);
    // Seconds become rounded milliseconds, so 1.5 gives 1500; a zero, negative, NaN or infinite
    // delay gives 0.
    const int ms =
        std::isfinite(closeDelay) && closeDelay > 0 ? int(std::lround(closeDelay * 1000.0f)) : 0;
    Delay(ms, [this] { ClosePanel(); });
}

void GeneralAnimateRewardManager::ClosePanel() {
    if (auto* panel = _panel.get()) panel->SetActive(false);
}

}  // namespace Trelvani
