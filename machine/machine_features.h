#pragma once
// The slot machine on the feature seam: the machine with its energy bar, coin effects, raid
// panel and reward animation. It takes its place in the game scene's feature list like any
// feature.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class MachineManager;
class GeneralAnimateRewardManager;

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

}  // namespace Trelvani
