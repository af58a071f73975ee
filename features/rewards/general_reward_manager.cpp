#include "features/rewards/general_reward_manager.h"

#include "engine/core/node.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

void GeneralRewardManager::ShowReward(const std::string& badgeStr, const std::string& rewardDetail,
                                      const std::string& rewardItemName) {
    if (auto* panel = _panel.get()) panel->SetActive(true);
    if (auto* badge = _badgeText.get()) badge->text = badgeStr;
    if (auto* text = _rewardText.get()) text->text = rewardDetail;
    if (auto* image = _itemImage.get(); image && _spritesGallerySO)
        image->sprite = _spritesGallerySO->FindImage(rewardItemName, false);
}

void GeneralRewardManager::ClosePanel() {
    if (auto* panel = _panel.get()) panel->SetActive(false);
}

void GeneralRewardManager::Update(float) {
    // The press of the primary pointer, wherever it lands, closes the panel (also a tap whose
    // press and release came within one frame).
    if (engine::Input::GetPointerDown()) ClosePanel();
}

}  // namespace Trelvani
