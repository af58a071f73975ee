#include "player/coin_view.h"

#include "engine/widgets.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "ui/int_extensions.h"

namespace Trelvani {
namespace {

template <typename View>
engine::Subscription FollowCoin(View* view, std::int32_t* coin) {
    return UserModel::OnUserItemChanged.Subscribe([view, coin](const UserItemChangedArgs& args) {
        if (!args.UserItem || args.UserItem->itemName != UserItemKey::Coin) return;
        *coin = args.UserItem->Quantity();
        view->UpdateUI();
    });
}

}  // namespace

void CoinView::Construct(std::int32_t coin) {
    _coin = coin;
    UpdateUI();
    _itemSubscription = FollowCoin(this, &_coin);
}

void CoinView::UpdateUI() {
    if (auto* text = _coinText.get()) text->text = IntExtensions::ToIntegerString(_coin, false, "");
}

void CoinTMPView::Construct(std::int32_t coin) {
    _coin = coin;
    UpdateUI();
    _itemSubscription = FollowCoin(this, &_coin);
}

void CoinTMPView::UpdateUI() {
    if (auto* text = _coinText.get()) text->text = IntExtensions::ToIntegerString(_coin, false, "");
}

}  // namespace Trelvani
