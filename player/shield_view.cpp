/*
 * Follows the shield item and brings the icons in line with its count. The subscription stores the
 * new count and picks the mode, and a routine then applies it to the icons. Construct only stores
 * the starting amount and subscribes; it draws nothing.
 */
#include "player/shield_view.h"

#include "engine/core/node.h"
#include "engine/core/tween.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "shell/audio_manager.h"

namespace Trelvani {

void ShieldView::Construct(std::int32_t shieldAmount) {
    _shieldCount = shieldAmount;
    _itemSubscription =
        UserModel::FollowItems(UserItemBit::Shield, [this](const UserItemChangedArgs& args) {
            if (!args.UserItem || args.UserItem->itemName != UserItemKey::Shield) return;
            const std::int32_t old = _shieldCount;
            _shieldCount = args.UserItem->Quantity();
            if (_shieldCount == old) return;
            UpdateUI(_shieldCount < old || _isFirst);
        });
}

void ShieldView::UpdateUI(bool isWithoutAnimation) {
    StartRoutine(UpdateUIIenum(isWithoutAnimation));
}

bool ShieldView::IconShown(std::size_t i) const {
    auto* icon = i < _shields.size() ? _shields[i].get() : nullptr;
    return icon && icon->ActiveSelf();
}

engine::Routine ShieldView::UpdateUIIenum(bool isWithoutAnimation) {
    _isFirst = false;
    // The cap also affects the next comparison: 5 shields are kept as 3, so a later change to 2
    // counts as a loss and redraws at once.
    if (_shieldCount >= kMaxShown) _shieldCount = kMaxShown;
    if (isWithoutAnimation) {
        for (auto& icon : _shields)
            if (auto* n = icon.get()) n->SetActive(false);
        for (std::int32_t i = 0; i < _shieldCount && std::size_t(i) < _shields.size(); ++i)
            if (auto* n = _shields[i].get()) n->SetActive(true);
        co_return;
    }
    // The count is read afresh on every pass: a change while waiting changes how far this goes.
    for (std::int32_t i = 0; i < _shieldCount && std::size_t(i) < _shields.size(); ++i) {
        // Going from 1 to 3 skips icon 0, then shows icon 1 after 0.5 s and icon 2 after 1 s.
        if (IconShown(std::size_t(i))) continue;
        co_await engine::WaitSeconds{0.5f};
        if (auto* n = _shields[i].get()) n->SetActive(true);
        AudioManager::PlayClip(_shieldPlacementSfx, 2);
    }
}

void ShieldIcon::OnEnable() {
    engine::Node* n = node();
    // A tween left from an earlier showing would compete for the scale, so it ends before the
    // reset to 1.8.
    engine::tween::Kill(n);
    n->localScale = {1.8f, 1.8f, 1};
    engine::tween::Scale(n, engine::Vec3{1, 1, 1}, 0.3f).SetEase(engine::Ease::OutExpo);
}

}  // namespace Trelvani
