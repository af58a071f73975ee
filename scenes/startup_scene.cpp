// The start-up scene: the process-wide components. GameManager opens the splash scene from its
// Start, after every component here has woken (the REST client exists before the version check,
// and the audio manager, which keeps itself across scene loads, has started the main theme).
#include "engine/core/node.h"
#include "engine/gfx/audio.h"
#include "http/http_manager.h"
#include "scenes/game_assets.h"
#include "scenes/scene_trees.h"
#include "services/ads/banner_ads_manager.h"
#include "services/analytics/analytics_manager.h"
#include "services/push/push_messaging_manager.h"
#include "services/social/social_platform_manager.h"
#include "services/social/unopened_url_notice.h"
#include "shell/audio_manager.h"
#include "shell/game_manager.h"
#include "ui/layout_kit.h"

namespace Trelvani {
namespace {

// The music sits under the effects.
constexpr float kMusicVolume = 0.6f;

}  // namespace

GameAssets& Assets() {
    static GameAssets assets;
    return assets;
}

void BuildStartupScene(engine::Node* root) {
    GameAssets& assets = Assets();
    engine::Node* httpNode = layout::Place(root, "HttpManager", 0, 0, 0, 0);
    httpNode->AddComponent<HttpManager>()->caFile = assets.mainConfig.CaFile();
    // The switches are read before the audio manager wakes, so a player who turned the music
    // off never hears its first bar.
    assets.setting.LoadSetting();
    engine::Node* audioNode = layout::Place(root, "AudioManager", 0, 0, 0, 0);
    audioNode->SetActive(false);
    auto* audio = audioNode->AddComponent<AudioManager>();
    audio->_mainBGM = MakeMainBGMClip();
    audio->_arenaBGM = MakeArenaBGMClip();
    audio->_clickClip = MakeClickClip();
    audio->_setting = &assets.setting;
    if (audio->_audioSource) audio->_audioSource->SetVolume(kMusicVolume);
    audioNode->SetActive(true);
    // The analytics writer registers itself and survives scene loads; the social platform's
    // SDK starts once per run.
    layout::Place(root, "AnalyticsManager", 0, 0, 0, 0)->AddComponent<AnalyticsManager>();
    StartSocialPlatform();
    // An address this machine has no program for is shown to the player instead.
    InstallUnopenedUrlNotice();
    // The platform services' process-wide managers. The profile manager reads the push token
    // from the registered messaging manager.
    engine::Node* pushNode = layout::Place(root, "PushMessagingManager", 0, 0, 0, 0);
    pushNode->AddComponent<PushMessagingManager>();
    engine::Node* bannerNode = layout::Place(root, "BannerAdsManager", 0, 0, 0, 0);
    auto* banner = bannerNode->AddComponent<BannerAdsManager>();
    banner->_mainConfig = &assets.mainConfig;
    banner->_devAppKey = "dev-banner-app-key";
    banner->_prodAppKey = "banner-app-key";
    engine::Node* gameNode = layout::Place(root, "GameManager", 0, 0, 0, 0);
    auto* gameManager = gameNode->AddComponent<GameManager>();
    gameManager->_mainConfig = &assets.mainConfig;
    gameManager->_setting = &assets.setting;
}

}  // namespace Trelvani
