/*
 * Turns the numeric tag of a server frame into text: one switch maps each enum member to its own
 * spelling, and the text form falls back to the decimal number when the switch finds nothing.
 */
#include "schema/message_tag.h"

namespace NetworkMessage {

std::string_view MessageTagName(int32_t value) {
    switch (static_cast<MessageTag>(value)) {
// The case label and the returned literal come from the same macro argument, so they cannot drift
// apart. The literal has static storage, so the returned view stays valid.
#define NARVO_TAG(name)    \
    case MessageTag::name: \
        return #name;
        NARVO_TAG(SimpleMessage)
        NARVO_TAG(SpinResult)
        NARVO_TAG(WebsocketAuthed)
        NARVO_TAG(PlayerGameData)
        NARVO_TAG(PlayerProfileData)
        NARVO_TAG(RechargeEnergyData)
        NARVO_TAG(GlobalSimpleNotif)
        NARVO_TAG(NotifLogs)
        NARVO_TAG(GlobalReward)
        NARVO_TAG(PlayerMissionData)
        NARVO_TAG(MagicCashData)
        NARVO_TAG(PlayerWinsData)
        NARVO_TAG(OpenMagicPot)
        NARVO_TAG(HadiahkuData)
        NARVO_TAG(UserShopData)
        NARVO_TAG(UserOnetimeRewardData)
        NARVO_TAG(UserPublicProfileData)
        NARVO_TAG(UserRewardsData)
        NARVO_TAG(UserVIPMemberData)
        NARVO_TAG(BattlegroundSpawnPlayer)
        NARVO_TAG(BattlegroundSpawnEnemy)
        NARVO_TAG(BattlegroundKillEnemy)
        NARVO_TAG(BattlegroundPlayerData)
        NARVO_TAG(BattlegroundAmmoData)
        NARVO_TAG(BattlegroundPlayerHealthData)
        NARVO_TAG(BattlegroundResult)
        NARVO_TAG(BattlegroundPlayerBuff)
        NARVO_TAG(SpectatorData)
#undef NARVO_TAG
    }
    // The switch has no default, so a value outside the enum, such as 0 or 42, ends here.
    // MessageTagText reads the empty view as "no name".
    return {};
}

std::string MessageTagText(int32_t value) {
    std::string_view name = MessageTagName(value);
    return name.empty() ? std::to_string(value) : std::string(name);
}

}  // namespace NetworkMessage
