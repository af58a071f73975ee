#pragma once
// The push messaging service: a dependency check, the device's token, the token and message
// events, and topic subscriptions. A phone build puts a real messaging SDK behind this
// interface; the desktop build uses the local service (local_push_service.h). The one service in
// use is chosen at start-up; its asynchronous results and events reach the game on the main
// thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/event.h"

namespace Trelvani::Push {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther
};
std::string_view Name(DependencyStatus status);

struct PushMessage {
    std::string from;
    std::string notificationTitle;
    std::string notificationBody;
};

class PushService {
public:
    virtual ~PushService() = default;
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    // The service's default application object, as a name.
    virtual std::string DefaultApp() const = 0;
    // `done(succeeded, token)`.
    virtual void GetToken(std::function<void(bool, const std::string&)> done) = 0;
    virtual void Subscribe(const std::string& topic) = 0;
    virtual void Unsubscribe(const std::string& topic) = 0;

    engine::Event<const std::string&> TokenReceived;
    engine::Event<const PushMessage&> MessageReceived;
};

// The service in use: the one installed at start-up, else the local service.
PushService& Messaging();
void InstallPushService(std::unique_ptr<PushService> service);

}  // namespace Trelvani::Push
