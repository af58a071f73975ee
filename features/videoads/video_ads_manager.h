#pragma once
// Rewarded videos in the game scene: the deck's video button becomes usable once the ad service
// has loaded an ad; a click shows it, and an ad watched to the end is claimed from the back end
// ("claim-video"), which grants the reward and counts the player's item "video". At 20 watched
// videos the button is hidden for the rest of the scene.
#include <cstdint>
#include <string>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "net/network_emitter.h"
#include "services/ads/ad_service.h"

namespace engine {
class Button;
}

namespace Trelvani {

class MainConfig;
class UserItemChangedArgs;

inline constexpr std::int32_t kMaxVideoCount = 20;

class VideoAdsManager : public engine::Component,
                        public Ads::IInitializationListener,
                        public Ads::ILoadListener,
                        public Ads::IShowListener {
    NARVO_COMPONENT(VideoAdsManager)
public:
    // Scene-set.
    const MainConfig* _mainConfig = nullptr;
    engine::Weak<engine::Button> _showAdButton;
    std::string _androidGameId = "rewardedVideo";
    std::string _iOSGameId = "rewardedVideo";
    std::string _androidAdUnitId = "rewardedVideo";
    std::string _iOSAdUnitId = "rewardedVideo";

    void Construct(const Networking::NetworkEmitter& networkEmitter);
    void LoadAd();
    void ShowAd();
    void HandleOnUserItemChanged(const UserItemChangedArgs& data);

    const std::string& AdUnitId() const { return _adUnitId; }
    std::int32_t VideoCount() const { return _videoCount; }

    void OnInitializationComplete() override;
    void OnInitializationFailed(Ads::InitializationError error,
                                const std::string& message) override;
    void OnAdLoaded(const std::string& adUnitId) override;
    void OnAdFailedToLoad(const std::string& adUnitId, Ads::LoadError error,
                          const std::string& message) override;
    void OnShowFailure(const std::string& adUnitId, Ads::ShowError error,
                       const std::string& message) override;
    void OnShowStart(const std::string&) override {}
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& adUnitId, Ads::ShowCompletionState state) override;

    void Awake() override;
    void OnDestroy() override;

private:
    std::string _adUnitId = "rewardedVideo";
    std::string _gameId;
    Networking::NetworkEmitter _networkEmitter;
    std::int32_t _videoCount = 0;
    bool _clickBound = false;
    engine::Subscription _userItemChanged;
};

}  // namespace Trelvani
