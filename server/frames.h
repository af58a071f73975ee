#pragma once
// Server frames: the int32 tag (little-endian) followed by the tag's FlatBuffers table.
#include <cstdint>
#include <string_view>
#include <vector>

#include "server/game.h"
#include "server/player_store.h"

namespace narvo::server {

using Frame = std::vector<uint8_t>;

Frame WebsocketAuthedFrame(std::string_view message);
Frame PlayerGameDataFrame(const Counters& counters);
Frame SpinResultFrame(const SpinReply& spin, int32_t multiplier);
Frame RechargeEnergyDataFrame(int64_t countdown);
Frame GlobalSimpleNotifFrame(std::string_view message);
Frame PlayerProfileDataFrame(const Profile& profile, std::string_view avatarUrl);
Frame NotifLogsFrame(const std::vector<Notification>& notifications);

}  // namespace narvo::server
