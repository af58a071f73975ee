/*
 * Runs a cycle around one rewarded ad unit, driven by callbacks from the ad service. Awake starts
 * the initialization, its success loads an ad, a loaded ad enables the button, a click shows the
 * ad, and a completed view sends the claim and loads the next one. A click disables the button
 * until another load succeeds, so one loaded ad isn't requested twice. Separately, the item count
 * followed through the player's model hides the button at the limit.
 */
#include "features/videoads/video_ads_manager.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "net/client_commands.h"
#include "player/user_item_keys.h"
#include "player/user_model.h"
#include "services/analytics/analytics_manager.h"
#include "shell/main_config.h"

namespace Trelvani {

void VideoAdsManager::Awake() {
    _gameId = _androidGameId;
    _adUnitId = _androidAdUnitId;
    // No ad is loaded yet; OnAdLoaded makes the button usable.
    if (auto* button = _showAdButton.get()) button->interactable = false;
    // A null config counts as not being in development.
    Ads::Advertisement().Initialize(_gameId, _mainConfig && _mainConfig->IsDevelopment(), this);
}

void VideoAdsManager::OnDestroy() {
    // The cast yields the address of the whole object. The listener bases lie at different
    // addresses inside it, so this gives one identity for the object whichever interface it was
    // passed as.
    Ads::Advertisement().Forget(dynamic_cast<const void*>(this));
    if (auto* button = _showAdButton.get()) button->RemoveAllListeners();
    // Replaces the subscription with an empty one, since its handler captures this.
    _userItemChanged = {};
}

void VideoAdsManager::Construct(const Networking::NetworkEmitter& networkEmitter) {
    _networkEmitter = networkEmitter;
    _userItemChanged = UserModel::FollowItems(
        UserItemBit::Video,
        [this](const UserItemChangedArgs& data) { HandleOnUserItemChanged(data); });
}

void VideoAdsManager::OnInitializationComplete() {
    engine::log::Info("Ads initialization complete.");
    LoadAd();
}

void VideoAdsManager::OnInitializationFailed(Ads::InitializationError error,
                                             const std::string& message) {
    engine::log::Info("Ads initialization failed: {} - {}", Ads::Name(error), message);
}

void VideoAdsManager::LoadAd() {
    engine::log::Info("Loading Ad: " + _adUnitId);
    Ads::Advertisement().Load(_adUnitId, this);
}

void VideoAdsManager::OnAdLoaded(const std::string& adUnitId) {
    engine::log::Info("Ad Loaded: " + adUnitId);
    if (adUnitId != _adUnitId) return;
    auto* button = _showAdButton.get();
    if (!button) return;
    // This callback runs again for every ad loaded. Without the flag each load would add a
    // listener, and after the third ad one click would call ShowAd three times.
    if (!_clickBound) {
        _clickBound = true;
        button->AddListener([this] { ShowAd(); });
    }
    button->interactable = true;
}

void VideoAdsManager::OnAdFailedToLoad(const std::string& adUnitId, Ads::LoadError error,
                                       const std::string& message) {
    engine::log::Info("Error loading Ad Unit {}: {} - {}", adUnitId, Ads::Name(error), message);
}

void VideoAdsManager::ShowAd() {
    if (auto* analytics = AnalyticsManager::Instance) analytics->WriteWatchVideoAds();
    if (auto* button = _showAdButton.get()) button->interactable = false;
    Ads::Advertisement().Show(_adUnitId, this);
}

void VideoAdsManager::OnShowFailure(const std::string& adUnitId, Ads::ShowError error,
                                    const std::string& message) {
    engine::log::Info("Error showing Ad Unit {}: {} - {}", adUnitId, Ads::Name(error), message);
}

void VideoAdsManager::OnShowComplete(const std::string& adUnitId, Ads::ShowCompletionState state) {
    if (adUnitId != _adUnitId || state != Ads::ShowCompletionState::Completed) return;
    engine::log::Info("Rewarded Ad Completed");
    _networkEmitter.SendClientCommand(Networking::ClaimVideoCC{});
    LoadAd();
}

void VideoAdsManager::HandleOnUserItemChanged(const UserItemChangedArgs& data) {
    const UserItem* item = data.UserItem;
    // Other items can arrive here too, so the name is checked before the count is taken.
    if (!item || item->itemName != UserItemKey::Video) return;
    _videoCount = item->Quantity();
    engine::log::Info("video count: {}", _videoCount);
    // At 19 the button stays, at 20 it goes. Its node is deactivated rather than made
    // non-interactable, because a later OnAdLoaded sets interactable to true again.
    if (_videoCount >= kMaxVideoCount) {
        if (auto* button = _showAdButton.get()) button->node()->SetActive(false);
    }
}

}  // namespace Trelvani
