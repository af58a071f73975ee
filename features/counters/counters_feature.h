#pragma once
// The player's counters as game features: the energy refill countdown (it stands right after
// the machine that shows the energy bar), and the coin and shield counters of the top bar.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace engine {
class AudioClip;
}

namespace Trelvani {

class CoinView;
class RechargeManager;
class ShieldView;

namespace counters_layout {
// The refill countdown badge beside the energy bar ("RechargeManager/RechargeIcon", hidden).
RechargeManager* BuildRechargeBadge(engine::Node* parent);
// "CoinView" at (x, y) of the top bar: the coin picture and "CoinText".
CoinView* BuildCoinView(engine::Node* parent, float x, float y);
// "ShieldView" at (x, y) of the top bar: three slots and the icons "Shields#0".."Shields#2".
ShieldView* BuildShieldView(engine::Node* parent, float x, float y);
}  // namespace counters_layout

namespace counters_sounds {
engine::AudioClip ShieldPlacement();  // "shieldPlacementSfx"
}  // namespace counters_sounds

class EnergyRefillFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "recharge"; }
    void Build(FeatureScene& scene) override;
    // RechargeManager.Construct(emitter, user model): the countdown badge runs.
    void Construct(const FeatureContext& context) override;
    // Tag 6: the countdown value, kept in the hub's RechargeData.
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<RechargeManager> _recharge;
};

class CoinCounterFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "coin-view"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;  // CoinView.Construct(0)

private:
    engine::Weak<CoinView> _coinView;
};

class ShieldIconsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "shield-view"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;  // ShieldView.Construct(0)

private:
    engine::Weak<ShieldView> _shieldView;
};

}  // namespace Trelvani
