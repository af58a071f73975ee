#pragma once
// The game scene's own parts on the feature seam: the slot machine with its energy bar, coin
// effects and raid panel; the energy refill countdown; the coin and shield counters of the top
// bar. They take their places in the game scene's feature list like any feature.
#include "engine/weak.h"
#include "features/feature.h"

namespace Trelvani {

class MachineManager;
class GeneralAnimateRewardManager;
class RechargeManager;
class CoinView;
class ShieldView;

class MachineFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "machine"; }
    void Build(FeatureScene& scene) override;
    // MachineManager.Construct(emitter, user model, animated reward popup, popup).
    void Construct(const FeatureContext& context) override;
    // Tag 2: the spin result.
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<MachineManager> _machine;
    engine::Weak<GeneralAnimateRewardManager> _reward;
};

class RechargeFeature final : public GameFeature {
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

class CoinViewFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "coin-view"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;  // CoinView.Construct(0)

private:
    engine::Weak<CoinView> _coinView;
};

class ShieldViewFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "shield-view"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;  // ShieldView.Construct(0)

private:
    engine::Weak<ShieldView> _shieldView;
};

}  // namespace Trelvani
