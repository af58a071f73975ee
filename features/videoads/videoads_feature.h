#pragma once
// Rewarded videos: the "ShowAdButton" at the right of the deck and its VideoAdsManager.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class VideoAdsManager;

namespace videoads_layout {
// "VideoAdsManager" under the deck, holding the button "ShowAdButton" at the deck's right.
VideoAdsManager* BuildVideoAds(engine::Node* deck, const MainConfig* mainConfig);
}  // namespace videoads_layout

class VideoAdsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "videoads"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<VideoAdsManager> _manager;
};

}  // namespace Trelvani
