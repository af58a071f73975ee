#include "player/energy_bar_view.h"

#include <algorithm>
#include <string>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "shell/audio_manager.h"

namespace Trelvani {

void EnergyBarView::Construct(std::int32_t energy, std::int32_t maxEnergy) {
    _energy = energy;
    _prevEnergy = energy;
    _maxEnergy = maxEnergy;
    _itemSubscription = UserModel::FollowItems(
        UserItemBit::Energy | UserItemBit::MaxEnergy,
        [this](const UserItemChangedArgs& args) { HandleOnUserItemChanged(args); });
    Redraw();
}

void EnergyBarView::HandleOnUserItemChanged(const UserItemChangedArgs& args) {
    const UserItem* item = args.UserItem;
    if (!item) return;
    if (item->itemName == UserItemKey::Energy) {
        // Must come before the new quantity is stored, or the rise could not be detected.
        _prevEnergy = _energy;
        _energy = item->Quantity();
        UpdateCounter();
    } else if (item->itemName == UserItemKey::MaxEnergy) {
        _maxEnergy = item->Quantity();
        // The maximum alone never means a refill: redraw without the sound, which belongs to
        // the energy change before it.
        Redraw();
    }
}

bool EnergyBarView::Redraw() {
    if (_maxEnergy < 1) return false;
    if (auto* text = _spinText.get())
        text->text = std::to_string(_energy) + "/" + std::to_string(_maxEnergy);
    if (auto* bar = _spinBar.get()) {
        _barTween.Kill();
        // Energy above the maximum (bought packs) shows a full bar: a negative scale would
        // flip the bar out over the icon at its left.
        const float used = std::clamp(1.0f - float(_energy) / float(_maxEnergy), 0.0f, 1.0f);
        _barTween = engine::tween::ScaleX(bar, used, kBarDuration).SetEase(engine::Ease::InCubic);
    }
    return true;
}

void EnergyBarView::UpdateCounter() {
    if (!Redraw()) return;
    if (_prevEnergy >= 1 && _prevEnergy < _energy)
        AudioManager::PlayClip(_refillSfx, kRefillVolume);
}

}  // namespace Trelvani
