/*
 * Shows a coin and a star count and keeps each in step with one item of the user model. Each view
 * draws its starting value first, then subscribes; later changes overwrite the stored count and
 * redraw the text.
 */
#include "player/coin_view.h"

#include <string_view>

#include "engine/gfx/widgets.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "ui/int_extensions.h"

namespace Trelvani {
namespace {

// Keeps `*value` at the quantity of the item `key` and redraws `view` on each change.
template <typename View>
engine::Subscription Follow(View* view, std::string_view key, std::int32_t* value) {
    // The callback holds bare pointers to the view and its field, so both must stay alive for as
    // long as it can run.
    return UserModel::FollowItems(UserItemBitOf(key),
                                  [view, key, value](const UserItemChangedArgs& args) {
                                      if (!args.UserItem || args.UserItem->itemName != key) return;
                                      *value = args.UserItem->Quantity();
                                      view->UpdateUI();
                                  });
}

void Show(const engine::Weak<engine::Text>& text, std::int32_t value) {
    // Nothing is drawn once the text widget is gone.
    if (auto* t = text.get()) t->text = IntExtensions::ToIntegerString(value, false, "");
}

}  // namespace

void CoinView::Construct(std::int32_t coin) {
    _coin = coin;
    UpdateUI();
    _itemSubscription = Follow(this, UserItemKey::Coin, &_coin);
}

void CoinView::UpdateUI() { Show(_coinText, _coin); }

void StarView::Construct(std::int32_t star) {
    _star = star;
    UpdateUI();
    _itemSubscription = Follow(this, UserItemKey::ActivityPoin, &_star);
}

void StarView::UpdateUI() { Show(_starText, _star); }

}  // namespace Trelvani
