/*
 * Brings push messaging up in stages: Awake registers the singleton and starts the dependency
 * check, and only an Available answer leads to SuccessCallback, which fetches the token, attaches
 * the message handlers and subscribes to the general topic. _isPushServiceOk records that this
 * stage was reached; topic changes are ignored before it.
 */
#include "services/push/push_messaging_manager.h"

#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/weak.h"
#include "services/push/push_service.h"

namespace Trelvani {

PushMessagingManager* PushMessagingManager::Instance = nullptr;

void PushMessagingManager::Awake() {
    if (Instance && Instance != this) {
        node()->Destroy();
        return;
    }
    Instance = this;
    engine::DontDestroyOnLoad(node());
    EnsurePlayService([this] { SuccessCallback(); });
}

void PushMessagingManager::OnDestroy() {
    // A destroyed duplicate stops here, leaving the registered instance in place.
    if (Instance != this) return;
    if (_isPushServiceOk) {
        // The handlers capture a raw this, so replacing the subscriptions with empty ones has to
        // happen before the component is gone.
        _tokenReceived = {};
        _messageReceived = {};
    }
    Instance = nullptr;
}

void PushMessagingManager::EnsurePlayService(std::function<void()> callback) {
    engine::Guarded("Push dependency check", [&] {
        // The answer can arrive after this component is destroyed. The callback from Awake
        // captures a raw this, so the weak reference is tested before it is run.
        engine::Weak<PushMessagingManager> self(this);
        Push::Messaging().CheckAndFixDependencies(
            [self, callback = std::move(callback)](Push::DependencyStatus status) {
                if (!self.get()) return;
                if (status == Push::DependencyStatus::Available) {
                    if (callback) callback();
                } else {
                    engine::log::Info("Could not resolve all push service dependencies: {}",
                                      Push::Name(status));
                }
            });
    });
}

void PushMessagingManager::SuccessCallback() {
    // Has a guard of its own because it runs from the service's answer, which may come after the
    // guard around the request has ended.
    engine::Guarded("Push set-up", [this] {
        _app = Push::Messaging().DefaultApp();
        // Must be set before SetupNotification below, which returns at once while the flag is
        // false.
        _isPushServiceOk = true;
        engine::log::Info("Push service dependencies are fine");
        InitializeMessaging();
        SetupNotification(true);
    });
}

void PushMessagingManager::InitializeMessaging() {
    // A token request has no subscription to release in OnDestroy, so its answer checks a weak
    // reference instead. A failed request leaves _notifToken unchanged.
    engine::Weak<PushMessagingManager> self(this);
    Push::Messaging().GetToken([self](bool succeeded, const std::string& token) {
        if (auto* manager = self.get(); manager && succeeded) manager->_notifToken = token;
    });
    engine::log::Info("Push messaging initialized, registering message handlers");
    auto& service = Push::Messaging();
    _tokenReceived = service.TokenReceived.Subscribe(
        [this](const std::string& token) { OnTokenReceived(token); });
    _messageReceived = service.MessageReceived.Subscribe(
        [this](const Push::PushMessage& message) { OnMessageReceived(message); });
}

void PushMessagingManager::OnTokenReceived(const std::string& token) {
    // GetToken's answer writes the same field, so whichever arrives last is kept.
    _notifToken = token;
    engine::log::Info("Received Registration Token");
}

void PushMessagingManager::OnMessageReceived(const Push::PushMessage& message) {
    engine::log::Info("Received a new message from: " + message.from);
}

void PushMessagingManager::SetupNotification(bool isNotificationSettingOn) {
    if (!_isPushServiceOk) return;
    engine::Guarded("Push topic change", [&] {
        if (isNotificationSettingOn) {
            engine::log::Info("Subscribe to general topic notification");
            Push::Messaging().Subscribe(kGeneralTopic);
        } else {
            engine::log::Info("Unsubscribe to general topic notification");
            Push::Messaging().Unsubscribe(kGeneralTopic);
        }
    });
}

}  // namespace Trelvani
