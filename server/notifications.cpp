/*
 * Answers one command with a single frame of the player's stored notifications, passing
 * kNotificationListSize as the limit and taking the player id from the connection.
 */
#include "server/notifications.h"

#include "server/feature.h"

namespace narvo::server {

namespace {
std::vector<Frame> FetchNotif(StorageContext& ctx, const Connection& c, const nlohmann::json&) {
    return {NotifLogsFrame(ctx.Store().LatestNotifications(c.playerId, kNotificationListSize))};
}

constexpr CommandDecl kCommands[] = {
    {"fetch-notif", FetchNotif},
};
}  // namespace

NARVO_DEFINE_FEATURE(notifications) = {.name = "notifications", .commands = kCommands};

}  // namespace narvo::server
