/*
 * Builds the video button and its manager only when the scene has a deck, and hands the manager
 * the emitter if both exist.
 */
#include "features/videoads/videoads_feature.h"

#include "engine/gfx/button.h"
#include "features/videoads/video_ads_manager.h"

namespace Trelvani {

void VideoAdsFeature::Build(FeatureScene& scene) {
    if (scene.deck) _manager = videoads_layout::BuildVideoAds(scene.deck, scene.mainConfig);
}

void VideoAdsFeature::Construct(const FeatureContext& context) {
    auto* manager = _manager.get();
    if (manager && context.emitter) manager->Construct(*context.emitter);
}

}  // namespace Trelvani
