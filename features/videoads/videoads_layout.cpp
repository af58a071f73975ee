#include "engine/gfx/button.h"
#include "features/videoads/video_ads_manager.h"
#include "features/videoads/videoads_feature.h"
#include "ui/layout_kit.h"

namespace Trelvani::videoads_layout {

using namespace layout;

// The deck is 720 wide; the side menu's button sits at its left (24, 24, 120 x 96).
VideoAdsManager* BuildVideoAds(engine::Node* deck, const MainConfig* mainConfig) {
    engine::Node* node = Place(deck, "VideoAdsManager", 576, 24, 120, 96);
    auto* manager = node->AddComponent<VideoAdsManager>();
    manager->_mainConfig = mainConfig;
    engine::Node* button = Place(node, "ShowAdButton", 0, 0, 120, 96);
    manager->_showAdButton = AddButton(button, "game/button_gold", "VIDEO", 28);
    return manager;
}

}  // namespace Trelvani::videoads_layout
