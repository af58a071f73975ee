#pragma once
// Server frames: the int32 tag (little-endian) followed by the tag's FlatBuffers table.
#include <cstdint>
#include <string_view>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "schema/message_tag.h"
#include "server/game.h"
#include "server/player_store.h"

namespace narvo::server {

using Frame = std::vector<uint8_t>;

// The frame of a finished table under its tag.
Frame FinishFrame(flatbuffers::FlatBufferBuilder& fbb, NetworkMessage::MessageTag tag);

Frame WebsocketAuthedFrame(std::string_view message);
Frame PlayerGameDataFrame(const Counters& counters);
Frame SpinResultFrame(const SpinReply& spin, int32_t multiplier);
Frame RechargeEnergyDataFrame(int64_t countdown);
Frame GlobalSimpleNotifFrame(std::string_view message);
Frame GlobalRewardFrame(std::string_view itemName, int64_t amount, std::string_view detail);
Frame PlayerProfileDataFrame(const Profile& profile, std::string_view avatarUrl);
Frame NotifLogsFrame(const std::vector<Notification>& notifications);

}  // namespace narvo::server
