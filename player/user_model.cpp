#include "player/user_model.h"

namespace Trelvani {

UserModel::ChangedEvent UserModel::OnUserItemChanged;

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

bool UserModel::IsEnough(std::string_view itemName, std::int32_t amount) const {
    const UserItem* item = Find(itemName);
    return item != nullptr && item->_quantity >= amount;
}

void UserModel::Raise(UserItem& item) {
    // Invoke returns at once when nobody listens.
    UserItemChangedArgs args(&item);
    OnUserItemChanged.Invoke(args);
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

bool UserModel::DecrementUserItemLocally(std::string_view itemName, std::int32_t amount) {
    UserItem* item = Find(itemName);
    if (item == nullptr || item->_quantity < amount) return false;
    item->_quantity -= amount;
    Raise(*item);
    return true;
}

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
