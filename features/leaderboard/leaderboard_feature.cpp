/*
 * Builds the leaderboard's nodes, gives the manager its config and the player's credentials, and
 * keeps only a weak handle, so Construct does nothing once the manager is gone.
 */
#include "features/leaderboard/leaderboard_feature.h"

#include "features/leaderboard/leaderboard_manager.h"

namespace Trelvani {

void LeaderboardFeature::Build(FeatureScene& scene) {
    auto* manager = leaderboard_layout::BuildLeaderboard(scene.root, scene.deck, scene.mainConfig);
    manager->_mainConfig = scene.mainConfig;
    manager->_userCredential = scene.userCredentialSO;
    _manager = manager;
}

void LeaderboardFeature::Construct(const FeatureContext&) {
    if (auto* manager = _manager.get()) manager->Construct();
}

}  // namespace Trelvani
