#pragma once
// The event leaderboard: its icon on the deck ("LeaderboardIconButton", the node of
// `_leaderboardIconBtn`) and the overlay "LeaderboardManager" with the ranking panel
// "LeaderboardPanel" and the "WinnerPanel".
#include "engine/core/weak.h"
#include "features/feature.h"

namespace engine {
class Node;
}

namespace Trelvani {
class MainConfig;
namespace Leaderboard {
class LeaderboardManager;
}

class LeaderboardFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "leaderboard"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<Leaderboard::LeaderboardManager> _manager;
};

namespace leaderboard_layout {
Leaderboard::LeaderboardManager* BuildLeaderboard(engine::Node* root, engine::Node* deck,
                                                  const MainConfig* mainConfig);
}

}  // namespace Trelvani
