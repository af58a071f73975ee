#pragma once
// Missions: "MissionManager" at the right of the wheel with its "MissionIconButton", and the
// overlay "MissionView" with its general panel "Panel": the three rows "VideoMission",
// "BajakMission" and "SpinMission", each with its "CounterText" and "Bar", and the "ClaimButton".
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class MissionManager;

namespace missions_layout {
MissionManager* BuildMissions(engine::Node* root);
}  // namespace missions_layout

class MissionsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "missions"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<MissionManager> _manager;
};

}  // namespace Trelvani
