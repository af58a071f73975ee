/*
 * Stores the counters by name and announces their changes on two events. A successful add,
 * increment or decrement ends in Raise, which fires OnUserItemChanged at once and gathers the
 * item's bit in _pending. RaiseBatch turns the gathered bits into one OnUserItemsChanged, and
 * FollowItems translates those bits back into items for its handler.
 */
#include "player/user_model.h"

#include <bit>

#include "player/user_item_keys.h"

namespace Trelvani {

namespace {
// Entry i must be the key of bit i in UserItemBit. With Coin and Energy swapped, a follower of
// Coin would be handed the energy item.
constexpr const char* kBitKeys[UserItemBit::kKeyed] = {
    UserItemKey::Coin,  UserItemKey::Energy, UserItemKey::MaxEnergy,   UserItemKey::Shield,
    UserItemKey::Video, UserItemKey::Hammer, UserItemKey::ActivityPoin};
}  // namespace

std::uint32_t UserItemBitOf(std::string_view itemName) {
    for (std::size_t i = 0; i < UserItemBit::kKeyed; ++i)
        if (itemName == kBitKeys[i]) return 1u << i;
    return UserItemBit::Others;
}

const char* UserItemKeyOfBit(std::size_t i) { return i < UserItemBit::kKeyed ? kBitKeys[i] : ""; }

UserModel::ChangedEvent UserModel::OnUserItemChanged;
UserModel::BatchEvent UserModel::OnUserItemsChanged;

engine::Subscription UserModel::FollowItems(
    std::uint32_t items, std::function<void(const UserItemChangedArgs&)> handler) {
    return OnUserItemsChanged.Subscribe(
        [items, handler = std::move(handler)](const UserItemsChangedArgs& args) {
            // Others is masked out because it stands for no single key. For a follower of Energy
            // and MaxEnergy, a full frame leaves binary 110: bit 1 is handled and cleared, then
            // bit 2.
            std::uint32_t bits = args.Changed & items & ~UserItemBit::Others;
            while (bits != 0 && args.Model != nullptr) {
                const auto i = static_cast<std::size_t>(std::countr_zero(bits));
                bits &= bits - 1;
                // Read when the batch is over, so an item written twice in it arrives once, with
                // its last value.
                UserItem* item = args.Model->Find(kBitKeys[i]);
                if (item != nullptr) handler(UserItemChangedArgs(item));
            }
        });
}

void UserModel::RaiseBatch() {
    if (_pending == 0) return;
    const std::uint32_t changed = _pending;
    // Cleared before Invoke, so a handler that changes an item starts from an empty mask and
    // doesn't announce these bits again.
    _pending = 0;
    OnUserItemsChanged.Invoke(UserItemsChangedArgs(this, changed));
}

UserItem* UserModel::Find(std::string_view itemName) {
    auto it = _userItems.find(itemName);
    return it == _userItems.end() ? nullptr : &it->second;
}

const UserItem* UserModel::Find(std::string_view itemName) const {
    auto it = _userItems.find(itemName);
    return it == _userItems.end() ? nullptr : &it->second;
}

bool UserModel::TryGetUserItem(std::string_view itemName, UserItem*& userItem) {
    userItem = Find(itemName);
    return userItem != nullptr;
}

bool UserModel::TryGetUserItem(std::string_view itemName, const UserItem*& userItem) const {
    userItem = Find(itemName);
    return userItem != nullptr;
}

// A missing key is not enough even for an amount of 0.
bool UserModel::IsEnough(std::string_view itemName, std::int32_t amount) const {
    const UserItem* item = Find(itemName);
    return item != nullptr && item->_quantity >= amount;
}

void UserModel::Raise(UserItem& item) {
    // Invoke returns at once when nobody listens.
    UserItemChangedArgs args(&item);
    OnUserItemChanged.Invoke(args);
    _pending |= item._bit;
    if (_batchDepth == 0) RaiseBatch();
}

void UserModel::AddUserItem(std::string_view itemName, std::int32_t quantity) {
    UserItem* item = Find(itemName);
    if (item != nullptr) {
        item->_quantity = quantity;
    } else {
        auto [it, inserted] =
            _userItems.emplace(std::string(itemName), UserItem(std::string(itemName), quantity));
        item = &it->second;
    }
    Raise(*item);
}

// Refuses without a change or an event when the item is missing or too small: 3 minus 5 returns
// false, 5 minus 5 leaves 0.
bool UserModel::DecrementUserItemLocally(std::string_view itemName, std::int32_t amount) {
    UserItem* item = Find(itemName);
    if (item == nullptr || item->_quantity < amount) return false;
    item->_quantity -= amount;
    Raise(*item);
    return true;
}

// Unlike AddUserItem, never creates the item. Adding 1 to 2147483647 gives -2147483648.
bool UserModel::IncrementUserItemLocally(std::string_view itemName, std::int32_t amount) {
    UserItem* item = Find(itemName);
    if (item == nullptr) return false;
    // 32-bit wrap-around as the counter's width defines it, computed without signed overflow.
    item->_quantity = static_cast<std::int32_t>(static_cast<std::uint32_t>(item->_quantity) +
                                                static_cast<std::uint32_t>(amount));
    Raise(*item);
    return true;
}

}  // namespace Trelvani
