#pragma once
// The root table that each message tag carries, known at compile time, so a frame handler is
// registered for a tag and receives that tag's table, verified, without naming the table twice.
// Tag 12 (PlayerWinsData) carries no table of its own and has no entry.
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"

namespace NetworkMessage {

template <MessageTag Tag>
struct TableOf;

#define NARVO_TABLE_OF(TagName, TableName) \
    template <>                            \
    struct TableOf<MessageTag::TagName> {  \
        using type = TableName;            \
    };

NARVO_TABLE_OF(SimpleMessage, SimpleMessage)
NARVO_TABLE_OF(SpinResult, SpinResult)
NARVO_TABLE_OF(WebsocketAuthed, WebsocketAuthed)
NARVO_TABLE_OF(PlayerGameData, PlayerGameData)
NARVO_TABLE_OF(PlayerProfileData, PlayerProfileData)
NARVO_TABLE_OF(RechargeEnergyData, RechargeEnergyData)
NARVO_TABLE_OF(GlobalSimpleNotif, GlobalSimpleNotif)
NARVO_TABLE_OF(NotifLogs, NotifLogs)
NARVO_TABLE_OF(GlobalReward, GlobalReward)
NARVO_TABLE_OF(PlayerMissionData, PlayerMissionData)
NARVO_TABLE_OF(MagicCashData, MagicCashData)
NARVO_TABLE_OF(OpenMagicPot, OpenMagicPotResult)
NARVO_TABLE_OF(HadiahkuData, HadiahkuData)
NARVO_TABLE_OF(UserShopData, UserShopData)
NARVO_TABLE_OF(UserOnetimeRewardData, UserOnetimeRewardData)
NARVO_TABLE_OF(UserPublicProfileData, UserPublicProfileData)
NARVO_TABLE_OF(UserRewardsData, UserRewardsData)
NARVO_TABLE_OF(UserVIPMemberData, UserVIPMemberData)
NARVO_TABLE_OF(BattlegroundSpawnPlayer, BattlegroundSpawnPlayer)
NARVO_TABLE_OF(BattlegroundSpawnEnemy, BattlegroundSpawnEnemy)
NARVO_TABLE_OF(BattlegroundKillEnemy, BattlegroundKillEnemy)
NARVO_TABLE_OF(BattlegroundPlayerData, BattlegroundPlayerData)
NARVO_TABLE_OF(BattlegroundAmmoData, BattlegroundAmmoData)
NARVO_TABLE_OF(BattlegroundPlayerHealthData, BattlegroundPlayerHealth)
NARVO_TABLE_OF(BattlegroundResult, BattlegroundResult)
NARVO_TABLE_OF(BattlegroundPlayerBuff, BattlegroundAddBuff)
NARVO_TABLE_OF(SpectatorData, SpecatatorData)

#undef NARVO_TABLE_OF

template <MessageTag Tag>
using TableOf_t = typename TableOf<Tag>::type;

}  // namespace NetworkMessage
