#pragma once
// The player's counters (coins, energy, shields, hammers, ...) as named user items. The back end
// is the only authority on their values; the model stores what it is told and announces every
// change through one class-wide event. The counter displays follow a second one, raised once per
// batch of changes (a player-data frame writes seven items) with a mask of the items changed.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/event.h"

namespace Trelvani {

// One bit per item key in the order a player-data frame writes them; every other key shares
// Others.
namespace UserItemBit {
inline constexpr std::uint32_t Coin = 1u << 0;
inline constexpr std::uint32_t Energy = 1u << 1;
inline constexpr std::uint32_t MaxEnergy = 1u << 2;
inline constexpr std::uint32_t Shield = 1u << 3;
inline constexpr std::uint32_t Video = 1u << 4;
inline constexpr std::uint32_t Hammer = 1u << 5;
inline constexpr std::uint32_t ActivityPoin = 1u << 6;
inline constexpr std::size_t kKeyed = 7;  // bits 0..6 name one key each
inline constexpr std::uint32_t Others = 1u << 31;
}  // namespace UserItemBit
// The bit of a key (Others for a key outside the seven); the key of bit i < kKeyed.
std::uint32_t UserItemBitOf(std::string_view itemName);
const char* UserItemKeyOfBit(std::size_t i);

// One named counter.
class UserItem {
public:
    UserItem(std::string itemName, std::int32_t quantity)
        : itemName(std::move(itemName)), _quantity(quantity), _bit(UserItemBitOf(this->itemName)) {}

    std::int32_t Quantity() const { return _quantity; }
    // Assigns without raising any event.
    void SetQuantity(std::int32_t qty) { _quantity = qty; }

    const std::string itemName;

private:
    friend class UserModel;
    std::int32_t _quantity;
    std::uint32_t _bit;  // UserItemBitOf(itemName)
};

// Carries the stored item itself (not a copy): a handler that keeps it reads the newest value.
class UserItemChangedArgs {
public:
    explicit UserItemChangedArgs(Trelvani::UserItem* item) : UserItem(item) {}
    Trelvani::UserItem* UserItem;
};

class UserModel;

// A batch of changes of one model: the bits (UserItemBit) of every item changed in it.
class UserItemsChangedArgs {
public:
    UserItemsChangedArgs(Trelvani::UserModel* model, std::uint32_t changed)
        : Model(model), Changed(changed) {}
    Trelvani::UserModel* Model;
    std::uint32_t Changed;
};

class UserModel {
public:
    using ChangedEvent = engine::Event<const UserItemChangedArgs&>;

    UserModel() = default;
    UserModel(const UserModel&) = delete;
    UserModel& operator=(const UserModel&) = delete;

    using BatchEvent = engine::Event<const UserItemsChangedArgs&>;

    // Class-wide: every subscriber hears every model's changes. Raised after each successful
    // change, also when the value stays the same, inside a batch as well as outside one.
    static ChangedEvent OnUserItemChanged;
    // Class-wide as well: raised once at the end of a batch (ChangeTogether) with the bits of
    // every item changed in it (also those whose value stayed the same), and after each change
    // made outside a batch with that item's bit. So a follower hears every change, a frame's
    // seven items in one call.
    static BatchEvent OnUserItemsChanged;

    // Follows the items of `items` (UserItemBit bits; Others is not followed): `handler` is
    // called with each changed item of a batch, in the order of the bits (the order a
    // player-data frame writes them), once the batch is over. The counter displays subscribe
    // here; their handlers see exactly what OnUserItemChanged would have told them.
    [[nodiscard]] static engine::Subscription FollowItems(
        std::uint32_t items, std::function<void(const UserItemChangedArgs&)> handler);

    // Runs `changes` (calls of AddUserItem and the like) as one batch: OnUserItemsChanged is
    // raised once after it, with the bits of everything it changed. Batches nest; the outermost
    // raises. When `changes` throws, its bits go with the next raise.
    template <typename F>
    void ChangeTogether(F&& changes) {
        {
            struct Leave {
                int& depth;
                ~Leave() { --depth; }
            } leave{++_batchDepth};
            changes();
        }
        if (_batchDepth == 0) RaiseBatch();
    }

    // True and the stored item when the key exists; false and null otherwise.
    bool TryGetUserItem(std::string_view itemName, UserItem*& userItem);
    bool TryGetUserItem(std::string_view itemName, const UserItem*& userItem) const;
    // True exactly when the key exists and holds at least `amount`.
    bool IsEnough(std::string_view itemName, std::int32_t amount) const;
    // Assigns `quantity` (creating the item when missing) and raises the event.
    void AddUserItem(std::string_view itemName, std::int32_t quantity);
    // The same for an item this model holds (from TryGetUserItem), without looking its key up.
    void AddUserItem(UserItem& item, std::int32_t quantity) {
        item._quantity = quantity;
        Raise(item);
    }
    // Client-side only; the next player-data frame overwrites the value.
    bool DecrementUserItemLocally(std::string_view itemName, std::int32_t amount);
    bool IncrementUserItemLocally(std::string_view itemName, std::int32_t amount);

    // The player's VIP membership as last received; false before the first membership frame.
    bool IsVIPActive() const { return _vipActive; }
    void SetVIPActive(bool active) { _vipActive = active; }

private:
    void Raise(UserItem& item);
    void RaiseBatch();
    UserItem* Find(std::string_view itemName);
    const UserItem* Find(std::string_view itemName) const;

    // Ordinal, case-sensitive keys; map nodes keep item addresses stable.
    std::map<std::string, UserItem, std::less<>> _userItems;
    bool _vipActive = false;
    int _batchDepth = 0;
    std::uint32_t _pending = 0;  // bits changed in the batch that is open
};

}  // namespace Trelvani
