#include "features/rewards/general_reward_manager.h"

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

void GeneralRewardManager::ShowReward(const std::string& badgeStr, const std::string& rewardDetail,
                                      const std::string& rewardItemName) {
    if (auto* panel = _panel.get()) panel->SetActive(true);
    _shownInFrame = engine::Time::frameCount();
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
    // press and release came within one frame). A press in the frame that opened the panel came
    // before the panel was ever drawn (the tap that asked for the reward, whose answer arrived
    // within the same frame) and leaves it open.
    if (engine::Input::GetPointerDown() && _shownInFrame != engine::Time::frameCount())
        ClosePanel();
}

}  // namespace Trelvani
