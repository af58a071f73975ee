/*
 * Fills the announcement from one pot result, opens it, then starts a timed routine for the
 * sounds. The same widgets are reused for the next result, so a call first resets the picture and
 * the extra info an earlier prize may have left. The effects are switched off on another path,
 * when the panel's own component reports that it was disabled.
 */
#include "features/magiccash/magic_cash_reward_view.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "shell/audio_manager.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

void MagicCashRewardView::ShowReward(const std::string& itemName, std::int32_t amount,
                                     const std::string& secretCode, const std::string& detail) {
    (void)amount;
    auto* icon = _iconImage.get();
    if (icon) icon->sprite.clear();
    if (auto* info = _winnerDetailInfo.get()) info->SetActive(false);
    if (auto* text = _rewardText.get()) text->text = detail;
    if (auto* text = _secretCodeText.get()) text->text = secretCode;
    if (auto* plate = _codePlate.get()) plate->SetActive(!secretCode.empty());
    // The sprite was cleared above, so without a gallery the icon stays empty instead of keeping
    // the last prize's picture.
    if (icon && _spritesGallerySO) icon->sprite = _spritesGallerySO->FindImage(itemName, false);
    const bool magicCash = itemName == kMagicCash;
    if (magicCash) {
        if (auto* info = _winnerDetailInfo.get()) info->SetActive(true);
        if (auto* rain = _moneyRain.get()) rain->SetActive(true);
    }
    if (auto* confetti = _confetti.get()) confetti->SetActive(true);
    if (auto* panel = _panel.get()) panel->SetActive(true);
    AudioManager::PlayClip(_poofSfx, 1);
    StartRoutine(FanfareIenum(magicCash));
}

engine::Routine MagicCashRewardView::FanfareIenum(bool magicCash) {
    // The sounds follow the poof at 0.3 s and, for magic cash, again at 0.3 + 0.3 = 0.6 s.
    co_await engine::WaitSeconds{kFanfareDelay};
    if (magicCash) {
        AudioManager::PlayClip(_rewardMagicCashSfx, 1);
        co_await engine::WaitSeconds{kFanfareDelay};
        AudioManager::PlayClip(_hooraySfx, 1);
    } else {
        AudioManager::PlayClip(_rewardOtherSfx, 1);
    }
}

void MagicCashRewardView::HandlePanelDisabled() {
    if (auto* confetti = _confetti.get()) confetti->SetActive(false);
    if (auto* rain = _moneyRain.get()) rain->SetActive(false);
}

}  // namespace Trelvani
