#include "player/gameplay_network_listener.h"

#include "engine/base/log.h"
#include "net/websocket_manager.h"
#include "player/player_game_data_fetched_message.h"

namespace Trelvani::Networking {

using NetworkMessage::MessageTag;

GameplayNetworkListener::GameplayNetworkListener(WebsocketManager* websocketManager,
                                                 UserModel* userModel)
    : NetworkListener(websocketManager) {
    On<MessageTag::WebsocketAuthed>([websocketManager](const NetworkMessage::WebsocketAuthed&) {
        engine::log::Info("websocket authed. trigger it");
        if (websocketManager) websocketManager->TriggerConnectionAuthed();
    });
    // 2 SpinResult: registered with the machine.
    On<MessageTag::PlayerGameData>(PlayerGameDataHandler(userModel));
    // 5 PlayerProfileData, 10 PlayerMissionData, 6 RechargeEnergyData, 7 GlobalSimpleNotif,
    // 8 NotifLogs, 9 GlobalReward, 11 MagicCashData, 13 OpenMagicPot, 14 HadiahkuData,
    // 15 UserShopData, 16 UserOnetimeRewardData, 18 UserRewardsData, 19 UserVIPMemberData:
    // registered with their managers.
}

}  // namespace Trelvani::Networking
