/*
 * Holds the one push service that Messaging hands out, and gives dependency statuses printable
 * names. An installed service takes the slot; if the slot is empty when Messaging is called, a
 * LocalPushService is built into it and stays until replaced.
 */
#include "services/push/push_service.h"

#include "services/push/local_push_service.h"

namespace Trelvani::Push {
namespace {

// A function-local static is built on first use, so the slot exists however early the first caller
// runs.
std::unique_ptr<PushService>& Installed() {
    static std::unique_ptr<PushService> service;
    return service;
}

}  // namespace

std::string_view Name(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        // Shares the return after the switch, so a value outside the enumerators also gets a name.
        case DependencyStatus::UnavailableOther:
            break;
    }
    return "UnavailableOther";
}

PushService& Messaging() {
    auto& service = Installed();
    if (!service) service = std::make_unique<LocalPushService>();
    return *service;
}

// Assigning destroys the service held before, so a reference taken earlier from Messaging must not
// be used after this call.
void InstallPushService(std::unique_ptr<PushService> service) { Installed() = std::move(service); }

}  // namespace Trelvani::Push
