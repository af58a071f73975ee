/*
 * Turns game happenings into named analytics events. Each Write method builds a JSON object and
 * passes it to Record, which forwards it to the service and creates the local one if none is set.
 * Logins, registrations, menu openings and HTTP errors arrive through the subscriptions made in
 * Awake; shop clicks, watched ads, disconnects and arena results have none here and depend on a
 * direct call.
 */
#include "services/analytics/analytics_manager.h"

#include "accounts/auth_manager.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "http/http_client.h"
#include "shell/setting_view.h"

namespace Trelvani {

using nlohmann::ordered_json;

AnalyticsManager* AnalyticsManager::Instance = nullptr;

void AnalyticsManager::Awake() {
    if (Instance != nullptr && Instance != this) {
        // A duplicate leaves before subscribing; otherwise each login or menu opening would be
        // recorded twice while both copies exist.
        engine::Destroy(node());
        return;
    }
    Instance = this;
    engine::DontDestroyOnLoad(node());
    // The handlers capture this, so their subscriptions are kept in _subscriptions and must not
    // outlive the component.
    _subscriptions.push_back(AuthManager::OnLoginSucceeded.Subscribe(
        [this](const std::string& username) { WriteLoginEvent(username); }));
    _subscriptions.push_back(AuthManager::OnRegisterSucceeded.Subscribe(
        [this](const std::string& username) { WriteRegisterEvent(username); }));
    _subscriptions.push_back(SettingView::OnOpenMenu.Subscribe(
        [this](const std::string& menuName) { WriteOpenMenuEvent(menuName); }));
    _subscriptions.push_back(HttpClient::OnHttpError.Subscribe(
        [this](const std::string& url, const std::string& message, const std::string& detail) {
            WriteHttpErrorEvent(url, message, detail);
        }));
}

void AnalyticsManager::OnDestroy() {
    // Released whether or not this is the registered instance; a duplicate simply has none to
    // release.
    _subscriptions.clear();
    if (Instance == this) Instance = nullptr;
}

double AnalyticsManager::TimeSinceLevelLoad() { return engine::Time::timeSinceLevelLoad(); }

void AnalyticsManager::Record(const std::string& name, const ordered_json& params) {
    // Created on the first event rather than in Awake, so a service assigned to _service before
    // then is kept and no local one is made.
    if (!_service) _service = MakeLocalAnalyticsService();
    _service->LogEvent(name, params);
}

void AnalyticsManager::WriteRegisterEvent(const std::string& username) {
    // Starting from an explicit object matters because a default JSON value is null. Keys are
    // written in the order they are added, so reordering the assignments changes the recorded
    // line.
    ordered_json p = ordered_json::object();
    p["username"] = username;
    Record("register", p);
}

void AnalyticsManager::WriteLoginEvent(const std::string& username) {
    ordered_json p = ordered_json::object();
    p["username"] = username;
    Record("login", p);
}

void AnalyticsManager::WriteClickBuyShopItemEvent(const std::string& username,
                                                  const std::string& itemId,
                                                  const std::string& itemName) {
    ordered_json p = ordered_json::object();
    p["username"] = username;
    p["itemId"] = itemId;
    p["itemName"] = itemName;
    Record("click_shop_item", p);
}

void AnalyticsManager::WriteOpenMenuEvent(const std::string& menuName) {
    ordered_json p = ordered_json::object();
    p["menuName"] = menuName;
    // Measured from the last scene load, so it restarts with each scene and cannot order events
    // across scenes.
    p["time_sll"] = TimeSinceLevelLoad();
    Record("access_menu", p);
}

void AnalyticsManager::WriteWatchVideoAds() {
    ordered_json p = ordered_json::object();
    p["time_sll"] = TimeSinceLevelLoad();
    Record("watch_video_ads", p);
}

void AnalyticsManager::WriteDisconnectedEvent() {
    ordered_json p = ordered_json::object();
    p["time_sll"] = TimeSinceLevelLoad();
    Record("disconnected", p);
}

// Awake routes HttpClient::OnHttpError here, and the event is recorded under the name
// "error_login".
void AnalyticsManager::WriteHttpErrorEvent(const std::string& url, const std::string& errorMsg,
                                           const std::string& detail) {
    ordered_json p = ordered_json::object();
    p["url"] = url;
    p["errorMsg"] = errorMsg;
    p["errorDetail"] = detail;
    p["time_sll"] = TimeSinceLevelLoad();
    Record("error_login", p);
}

void AnalyticsManager::WritePlayArenaEvent(const std::string& username, bool isSuccessJoinRoom) {
    ordered_json p = ordered_json::object();
    p["username"] = username;
    // Holds the outcome of the join, so a failed attempt is recorded as well, with false.
    p["playing"] = isSuccessJoinRoom;
    Record("play_arena", p);
}

void AnalyticsManager::WriteFinishPlayArenaEvent(const std::string& username, std::int32_t stage,
                                                 std::int32_t monsterKilled,
                                                 std::int32_t starCollected) {
    ordered_json p = ordered_json::object();
    p["username"] = username;
    p["stage"] = stage;
    p["monsterKilled"] = monsterKilled;
    p["starCollected"] = starCollected;
    Record("play_arena_finish", p);
}

}  // namespace Trelvani
