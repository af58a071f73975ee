#pragma once
// The one writer of usage events: it alone knows the event names and their parameter keys, and
// hands each event once to the analytics service. Process-wide: the first instance registers
// itself and survives scene loads; a second copy destroys its own node. Callers test Instance
// and skip the event when it is absent. Events raised by rooms below this one (logins and
// registrations, the settings panel opening, failed REST answers) are subscribed while the
// registered instance lives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "services/analytics/analytics_service.h"

namespace Trelvani {

class AnalyticsManager : public engine::Component {
    NARVO_COMPONENT(AnalyticsManager)
public:
    // The registered instance, or none.
    static AnalyticsManager* Instance;

    // The service events go to; the local file service when none is set before the first
    // event.
    std::unique_ptr<AnalyticsService> _service;

    void WriteRegisterEvent(const std::string& username);
    void WriteLoginEvent(const std::string& username);
    void WriteClickBuyShopItemEvent(const std::string& username, const std::string& itemId,
                                    const std::string& itemName);
    void WriteOpenMenuEvent(const std::string& menuName);
    void WriteWatchVideoAds();
    void WriteDisconnectedEvent();
    void WriteHttpErrorEvent(const std::string& url, const std::string& errorMsg,
                             const std::string& detail);
    void WritePlayArenaEvent(const std::string& username, bool isSuccessJoinRoom);
    void WriteFinishPlayArenaEvent(const std::string& username, std::int32_t stage,
                                   std::int32_t monsterKilled, std::int32_t starCollected);

    void Awake() override;
    void OnDestroy() override;

private:
    void Record(const std::string& name, const nlohmann::ordered_json& params);
    // Seconds since the current scene finished loading.
    static double TimeSinceLevelLoad();

    std::vector<engine::Subscription> _subscriptions;
};

}  // namespace Trelvani
