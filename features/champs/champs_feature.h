#pragma once
// Champs: the champs icon on the deck ("ChampIconButton", the node of `_champIconBtn`) and the
// overlay "ChampManager" with the tournament panel "ChampView/Panel", its result panel
// "ChampView/HistoryView/Panel", the panel's event leaderboard and the hero cards built from
// each answer.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace engine {
class Node;
}

namespace Trelvani {

class ChampManager;
class ChampHeroGallerySO;

class ChampsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "champs"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<ChampManager> _manager;
};

// The heroes' pictures: one entry per hero of the back end, and a default for unknown names.
const ChampHeroGallerySO& ChampHeroGallery();

namespace champs_layout {
// The manager's overlay under the scene root and the champs icon on the deck.
ChampManager* BuildChamps(engine::Node* root, engine::Node* deck);
}  // namespace champs_layout

}  // namespace Trelvani
