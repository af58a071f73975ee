// The game scene's feature list: one line per feature, in the hub's construction order. A
// feature is built, constructed and given its frame handlers in this order. Steps of the order
// whose feature has not joined the game yet are noted where it will stand.
#include "scenes/game_features.h"

#include "features/champs/champs_feature.h"
#include "features/counters/counters_feature.h"
#include "features/help/help_feature.h"
#include "features/leaderboard/leaderboard_feature.h"
#include "features/magiccash/magiccash_feature.h"
#include "features/missions/missions_feature.h"
#include "features/notifications/notifications_feature.h"
#include "features/onetime/onetime_feature.h"
#include "features/profiles/profiles_feature.h"
#include "features/rewards/rewards_feature.h"
#include "features/settings/settings_feature.h"
#include "features/shop/shop_feature.h"
#include "features/stars/stars_feature.h"
#include "features/tips/tips_feature.h"
#include "features/tooltips/tooltips_feature.h"
#include "features/userrewards/userrewards_feature.h"
#include "features/videoads/videoads_feature.h"
#include "features/vip/vip_feature.h"
#include "machine/machine_features.h"

namespace Trelvani {

std::vector<std::unique_ptr<GameFeature>> GameSceneFeatures() {
    std::vector<std::unique_ptr<GameFeature>> features;
    features.push_back(std::make_unique<MissionsFeature>());       // 1
    features.push_back(std::make_unique<StarOwnersFeature>());     // 2
    features.push_back(std::make_unique<VideoAdsFeature>());       // 3
    features.push_back(std::make_unique<NotificationsFeature>());  // 4
    // The tips panel asks for the tip when it starts, not at a construction step; it stands
    // before help so a first run's welcome panel lies over the tip.
    features.push_back(std::make_unique<TipsFeature>());
    features.push_back(std::make_unique<HelpFeature>());      // 5
    features.push_back(std::make_unique<SettingsFeature>());  // 6
    features.push_back(std::make_unique<ProfilesFeature>());  // 7
    // 8: the other players' bubble is one of the scene's shared services.
    features.push_back(std::make_unique<MachineFeature>());  // 9
    // The energy refill countdown, right after the machine that shows the energy bar.
    features.push_back(std::make_unique<EnergyRefillFeature>());
    // Magic cash: the pots that the machine's hammers open.
    features.push_back(std::make_unique<MagicCashFeature>());
    features.push_back(std::make_unique<ShopFeature>());           // 10
    features.push_back(std::make_unique<OnetimeRewardFeature>());  // 11
    features.push_back(std::make_unique<UserRewardsFeature>());    // 12: pending rewards
    features.push_back(std::make_unique<RewardsFeature>());        // 12: the reward popups
    // The champs tournament, which the hub holds without constructing it, joins before the
    // event leaderboard that shows the same event.
    features.push_back(std::make_unique<ChampsFeature>());
    features.push_back(std::make_unique<LeaderboardFeature>());  // 13
    features.push_back(std::make_unique<VIPFeature>());          // 14
    features.push_back(std::make_unique<CoinCounterFeature>());  // 15
    features.push_back(std::make_unique<ShieldIconsFeature>());  // 16
    features.push_back(std::make_unique<StarPoinFeature>());     // 17
    // Last: the tooltips, on elements the features above have built.
    features.push_back(std::make_unique<TooltipsFeature>());
    return features;
}

}  // namespace Trelvani
