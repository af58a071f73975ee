#pragma once
// The second ad network's manager: a placeholder that only selects its app key. It shows no
// banner and initializes no service. One instance lives for the whole run.
#include <string>

#include "engine/core/component.h"

namespace Trelvani {

class MainConfig;

class BannerAdsManager : public engine::Component {
    NARVO_COMPONENT(BannerAdsManager)
public:
    static BannerAdsManager* Instance;

    // Scene-set.
    const MainConfig* _mainConfig = nullptr;
    std::string _devAppKey;
    std::string _prodAppKey;

    // The development key in a development build, else the production key.
    const std::string& Appkey() const;
    void ShowBanner() {}
    void HideBanner() {}

    // The first instance registers itself and persists across scene loads; a later copy destroys
    // its own node.
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Trelvani
