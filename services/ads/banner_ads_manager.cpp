/*
 * Holds a singleton that survives scene loads and selects between two scene-set app keys.
 */
#include "services/ads/banner_ads_manager.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "shell/main_config.h"

namespace Trelvani {

BannerAdsManager* BannerAdsManager::Instance = nullptr;

const std::string& BannerAdsManager::Appkey() const {
    // Without a config the production key is used.
    return _mainConfig && _mainConfig->IsDevelopment() ? _devAppKey : _prodAppKey;
}

void BannerAdsManager::Awake() {
    if (!Instance) {
        Instance = this;
        engine::DontDestroyOnLoad(node());
    } else {
        node()->Destroy();
    }
    engine::log::Info("BannerAdsManager started");
}

void BannerAdsManager::OnDestroy() {
    // A destroyed duplicate must not clear the registered instance's pointer.
    if (Instance == this) Instance = nullptr;
}

}  // namespace Trelvani
