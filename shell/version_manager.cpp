#include "shell/version_manager.h"

#include <memory>
#include <stdexcept>

#include "engine/base/log.h"
#include "http/http_manager.h"
#include "shell/version_data.h"
#include "shell/version_number.h"

namespace Trelvani {

VersionManager::VersionManager(std::string baseUrl) : _baseUrl(std::move(baseUrl)) {}

bool VersionManager::IsOlderThanMinimum(const std::string& clientVersion,
                                        const std::string& minimumVersion) {
    auto client = VersionNumber::Parse(clientVersion);
    if (!client) throw std::runtime_error("client version is not a version number");
    auto minimum = VersionNumber::Parse(minimumVersion);
    if (!minimum) throw std::runtime_error("minimum version is not a version number");
    // Components compare as numbers, so client 1.9 is older than minimum 1.10; equal versions give
    // false.
    return *client < *minimum;
}

void VersionManager::CheckVersion(const std::string& clientVersion) {
    engine::Weak<VersionManager> self(this);
    // The request layer reports a failing success callback to onError as well; `finished`
    // keeps the outcome to one OnFinish per check.
    auto finished = std::make_shared<bool>(false);
    auto finish = [self, finished](bool shouldOpenForceUpdatePopup) {
        if (*finished) return;
        *finished = true;
        if (auto* manager = self.get()) manager->OnFinish.Invoke(shouldOpenForceUpdatePopup);
    };

    HttpManager* http = HttpManager::Instance;
    // On this path OnFinish is raised before CheckVersion returns, so handlers must be subscribed
    // before the call.
    if (http == nullptr) {
        engine::log::Error("something went wrong");
        engine::log::Error("Connection Error");
        finish(false);
        return;
    }
    http->SendPostHttp<VersionData>(
        _baseUrl + "/public/version", nullptr,
        [clientVersion, finish, finished](std::optional<VersionData> data) {
            if (*finished) return;
            if (!data) throw std::runtime_error("empty version answer");
            engine::log::Info("{} : {} : {}", clientVersion, data->minimumVersion,
                              data->latestVersion);
            // The comparison runs before `finish` is entered, so an unparsable version throws
            // while the flag is still clear, and the error callback can report false. If an
            // OnFinish handler throws instead, the flag is already set and the error callback
            // stays silent.
            finish(IsOlderThanMinimum(clientVersion, data->minimumVersion));
        },
        [finish, finished](const std::string& error) {
            if (*finished) return;
            engine::log::Error("something went wrong");
            engine::log::Error(error);
            finish(false);
        },
        CredentialHeader{});
}

}  // namespace Trelvani
