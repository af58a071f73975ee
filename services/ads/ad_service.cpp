/*
 * Maps ad error codes to fixed upper-case names and holds the process's one ad service. The holder
 * starts empty: InstallAdService() can fill it at start-up, otherwise the first Advertisement()
 * call creates a LocalAdService, and later calls return that same object.
 */
#include "services/ads/ad_service.h"

#include "services/ads/local_ad_service.h"

namespace Trelvani::Ads {
namespace {

// A function-local static is built on the first call, so the holder exists even if it is first
// used while other globals are still being initialized.
std::unique_ptr<AdService>& Installed() {
    static std::unique_ptr<AdService> service;
    return service;
}

}  // namespace

// Unknown leaves the switch for the shared return, as would a value outside the enum. With no
// default label, a compiler can warn when a new enumerator has no case.
std::string_view Name(InitializationError error) {
    switch (error) {
        case InitializationError::InternalError:
            return "INTERNAL_ERROR";
        case InitializationError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case InitializationError::AdBlockerDetected:
            return "AD_BLOCKER_DETECTED";
        case InitializationError::Unknown:
            break;
    }
    return "UNKNOWN";
}

std::string_view Name(LoadError error) {
    switch (error) {
        case LoadError::Initialization:
            return "INITIALIZE_FAILED";
        case LoadError::Internal:
            return "INTERNAL_ERROR";
        case LoadError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case LoadError::NoFill:
            return "NO_FILL";
        case LoadError::Timeout:
            return "TIMEOUT";
        case LoadError::Unknown:
            break;
    }
    return "UNKNOWN";
}

std::string_view Name(ShowError error) {
    switch (error) {
        case ShowError::NotInitialized:
            return "NOT_INITIALIZED";
        case ShowError::NotReady:
            return "NOT_READY";
        case ShowError::VideoPlayerError:
            return "VIDEO_PLAYER_ERROR";
        case ShowError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case ShowError::NoConnection:
            return "NO_CONNECTION";
        case ShowError::AlreadyShowing:
            return "ALREADY_SHOWING";
        case ShowError::InternalError:
            return "INTERNAL_ERROR";
        case ShowError::Unknown:
            break;
    }
    return "UNKNOWN";
}

AdService& Advertisement() {
    auto& service = Installed();
    if (!service) service = std::make_unique<LocalAdService>();
    return *service;
}

// Replacing the service destroys the previous one, so a reference kept from Advertisement()
// dangles afterwards. Passing null makes the next Advertisement() call create a local service.
void InstallAdService(std::unique_ptr<AdService> service) { Installed() = std::move(service); }

}  // namespace Trelvani::Ads
