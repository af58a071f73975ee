/*
 * Keeps the number in the top bar in step with one of the player's items. Construct draws a
 * starting value and then subscribes; each matching change updates _star and redraws through
 * UpdateUI.
 */
#include "features/stars/star_poin_view.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "ui/int_extensions.h"

namespace Trelvani {

void StarPoinView::Construct(std::int32_t star) {
    _star = star;
    UpdateUI(false);
    _itemSubscription = UserModel::FollowItems(
        UserItemBit::ActivityPoin,
        [this](const UserItemChangedArgs& args) { HandleOnUserItemChanged(args); });
}

void StarPoinView::HandleOnUserItemChanged(const UserItemChangedArgs& args) {
    if (!args.UserItem || args.UserItem->itemName != UserItemKey::ActivityPoin) return;
    const std::int32_t quantity = args.UserItem->Quantity();
    // Compared before _star is overwritten. After a start at 0, a first value of 120 appears
    // without a pulse, another 120 does not pulse, and 150 does.
    const bool animate = quantity != _star && !_isFirstFetch;
    _star = quantity;
    UpdateUI(animate);
    _isFirstFetch = false;
}

void StarPoinView::UpdateUI(bool animate) {
    engine::Text* text = _starText.get();
    if (!text) return;
    if (animate) {
        engine::Node* rect = text->node();
        // A change during a pulse ends the running one and returns to scale 1, so two sequences do
        // not pull at the same text.
        if (_pulse) _pulse.Kill();
        rect->localScale = {1, 1, 1};
        _pulse = engine::tween::NewSequence(this);
        _pulse.Append(engine::tween::Scale(rect, 2, 1)).Append(engine::tween::Scale(rect, 1, 1));
        ++_pulseCount;
    }
    text->text = IntExtensions::ToIntegerString(_star, false, "");
    // Read once, before any shrinking, so a shorter number can grow back to the full size.
    if (_fontSize == 0) _fontSize = text->fontSize;
    text->fontSize = _fontSize;
    const float width = text->node()->RectSize().x;
    while (text->fontSize > kMinFontSize && text->PreferredWidth() > width) --text->fontSize;
}

}  // namespace Trelvani
