#pragma once
// The player's notifications ("fetch-notif"): the latest, newest first, as raids and other
// features wrote them.
namespace narvo::server {

inline constexpr int kNotificationListSize = 50;

}  // namespace narvo::server
