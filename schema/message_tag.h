#pragma once
// The tag that opens every server frame: an int32, little-endian, in bytes 0-3. Tag 0 (an RPC
// answer) is deliberately not a member; it never reaches the dispatcher.
#include <cstdint>
#include <string>
#include <string_view>

namespace NetworkMessage {

enum class MessageTag : int32_t {
    SimpleMessage = 1,
    SpinResult = 2,
    WebsocketAuthed = 3,
    PlayerGameData = 4,
    PlayerProfileData = 5,
    RechargeEnergyData = 6,
    GlobalSimpleNotif = 7,
    NotifLogs = 8,
    GlobalReward = 9,
    PlayerMissionData = 10,
    MagicCashData = 11,
    PlayerWinsData = 12,
    OpenMagicPot = 13,
    HadiahkuData = 14,
    UserShopData = 15,
    UserOnetimeRewardData = 16,
    UserPublicProfileData = 17,
    UserRewardsData = 18,
    UserVIPMemberData = 19,
    BattlegroundSpawnPlayer = 100001,
    BattlegroundSpawnEnemy = 100002,
    BattlegroundKillEnemy = 100003,
    BattlegroundPlayerData = 100004,
    BattlegroundAmmoData = 100005,
    BattlegroundPlayerHealthData = 100006,
    BattlegroundResult = 100007,
    BattlegroundPlayerBuff = 100008,
    SpectatorData = 200001,
};

// The member's name ("PlayerWinsData"), or an empty view when the value is no member.
std::string_view MessageTagName(int32_t value);
inline std::string_view MessageTagName(MessageTag tag) {
    return MessageTagName(static_cast<int32_t>(tag));
}

// The name when the value is a member, else the number in decimal ("42").
std::string MessageTagText(int32_t value);

}  // namespace NetworkMessage
