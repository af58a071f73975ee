#pragma once
// The process-wide push messaging component: at start it has the service check its dependencies,
// then requests the device's token, keeps the newest one, subscribes the device to the general
// topic and listens for messages (only logged). The token is read through NotifToken by the
// profile manager, which hands it to the back end; no log line carries it.
#include <string>

#include "engine/base/event.h"
#include "engine/core/component.h"

namespace Trelvani {

namespace Push {
struct PushMessage;
}

inline constexpr const char* kGeneralTopic = "/topics/general";

class PushMessagingManager : public engine::Component {
    NARVO_COMPONENT(PushMessagingManager)
public:
    static PushMessagingManager* Instance;

    const std::string& NotifToken() const { return _notifToken; }
    bool IsPushServiceOk() const { return _isPushServiceOk; }

    void EnsurePlayService(std::function<void()> callback);
    void SuccessCallback();
    void InitializeMessaging();
    void SetupNotification(bool isNotificationSettingOn);
    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const Push::PushMessage& message);

    // A second copy destroys its own node and starts nothing; the first registers itself,
    // persists across scene loads and starts the set-up.
    void Awake() override;
    void OnDestroy() override;

private:
    bool _isPushServiceOk = false;
    std::string _app;
    std::string _notifToken;
    engine::Subscription _tokenReceived;
    engine::Subscription _messageReceived;
};

}  // namespace Trelvani
