#pragma once
// Magic cash on the game screen and in its panels:
// - "MagicCashManager" at the left of the wheel, with its "MagicCashIconButton";
// - the overlay "MagicCashView": the general panel "Panel" (amount, hammers and stars, the
//   highlighted latest winner, "HammerButton", "HadiahkuButton", the feeds "WinnersContent" and
//   "NotifsContent" of rows "MagicCashWinnerItem#i" and "MagicCashNotifItem#i"), the pot picking
//   "PickPotsPanel" with "MagicPotBtn#0" .. "MagicPotBtn#15"
//   (each pot's face is its "OpenMagicPotButton"), and the general panel
//   "HadiahkuPanel" with its list "HadiahkuContainer" of rows "HadiahkuListItem#i";
// - the overlay "MagicCashRewardView" with the announcement "Panel" (icon, texts, "Confetti",
//   "MoneyRain", "WinnerDetailInfo").
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class MagicCashManager;

namespace magiccash_layout {
MagicCashManager* BuildMagicCash(engine::Node* root);
}  // namespace magiccash_layout

class MagicCashFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "magic cash"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<MagicCashManager> _manager;
};

}  // namespace Trelvani
