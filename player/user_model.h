#pragma once
// The player's counters (coins, energy, shields, hammers, ...) as named user items. The back end
// is the only authority on their values; the model stores what it is told and announces every
// change through one class-wide event that every counter display subscribes to.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/event.h"

namespace Trelvani {

// One named counter.
class UserItem {
public:
    UserItem(std::string itemName, std::int32_t quantity)
        : itemName(std::move(itemName)), _quantity(quantity) {}

    std::int32_t Quantity() const { return _quantity; }
    // Assigns without raising any event.
    void SetQuantity(std::int32_t qty) { _quantity = qty; }

    const std::string itemName;

private:
    friend class UserModel;
    std::int32_t _quantity;
};

// Carries the stored item itself (not a copy): a handler that keeps it reads the newest value.
class UserItemChangedArgs {
public:
    explicit UserItemChangedArgs(Trelvani::UserItem* item) : UserItem(item) {}
    Trelvani::UserItem* UserItem;
};

class UserModel {
public:
    using ChangedEvent = engine::Event<const UserItemChangedArgs&>;

    UserModel() = default;
    UserModel(const UserModel&) = delete;
    UserModel& operator=(const UserModel&) = delete;

    // Class-wide: every subscriber hears every model's changes. Raised after each successful
    // change, also when the value stays the same.
    static ChangedEvent OnUserItemChanged;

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
    UserItem* Find(std::string_view itemName);
    const UserItem* Find(std::string_view itemName) const;

    // Ordinal, case-sensitive keys; map nodes keep item addresses stable.
    std::map<std::string, UserItem, std::less<>> _userItems;
    bool _vipActive = false;
};

}  // namespace Trelvani
