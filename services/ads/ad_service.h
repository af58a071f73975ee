#pragma once
// The rewarded-ad service: initialize, load and show, each answering its listener. A phone build
// puts a real ad SDK behind this interface; the desktop build uses the local service
// (local_ad_service.h). The one service in use is chosen at start-up; callbacks always reach the
// game on the main thread.
#include <memory>
#include <string>
#include <string_view>

namespace Trelvani::Ads {

enum class InitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class LoadError { Unknown, Initialization, Internal, InvalidArgument, NoFill, Timeout };
enum class ShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError
};
enum class ShowCompletionState { Skipped, Completed, Unknown };

std::string_view Name(InitializationError error);
std::string_view Name(LoadError error);
std::string_view Name(ShowError error);

class IInitializationListener {
public:
    virtual ~IInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class ILoadListener {
public:
    virtual ~ILoadListener() = default;
    virtual void OnAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnAdFailedToLoad(const std::string& adUnitId, LoadError error,
                                  const std::string& message) = 0;
};

class IShowListener {
public:
    virtual ~IShowListener() = default;
    virtual void OnShowFailure(const std::string& adUnitId, ShowError error,
                               const std::string& message) = 0;
    virtual void OnShowStart(const std::string& adUnitId) = 0;
    virtual void OnShowClick(const std::string& adUnitId) = 0;
    virtual void OnShowComplete(const std::string& adUnitId, ShowCompletionState state) = 0;
};

// A listener must stay alive until its answer arrives, or call Forget(listener) before it goes:
// the service then drops every answer still due to it.
class AdService {
public:
    virtual ~AdService() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            IInitializationListener* listener) = 0;
    virtual void Load(const std::string& adUnitId, ILoadListener* listener) = 0;
    virtual void Show(const std::string& adUnitId, IShowListener* listener) = 0;
    virtual void Forget(const void* listener) = 0;
    virtual bool IsTestMode() const = 0;
};

// The service in use: the one installed at start-up, else the local service.
AdService& Advertisement();
void InstallAdService(std::unique_ptr<AdService> service);

}  // namespace Trelvani::Ads
