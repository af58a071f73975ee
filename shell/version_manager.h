#pragma once
// The version check: asks "/public/version" for the oldest client version that may still play
// and reports whether this client must stop at the forced-update panel.
#include <string>

#include "engine/base/event.h"
#include "engine/core/weak.h"

namespace Trelvani {

// An engine::Object only for its life token: the request callbacks hold an engine::Weak to it, so
// an answer that arrives after this object went away raises nothing.
class VersionManager : public engine::Object {
public:
    explicit VersionManager(std::string baseUrl);

    // Raised once per check: true when the client is strictly older than the minimum. A check
    // that fails in any way (transport, decoding, an unparsable version) raises false.
    engine::Event<bool> OnFinish;

    void CheckVersion(const std::string& clientVersion);

    // The decision on an answer: true (force the update) exactly when both texts are version
    // numbers and the client's is lower. Throws std::runtime_error when either is not one.
    static bool IsOlderThanMinimum(const std::string& clientVersion,
                                   const std::string& minimumVersion);

private:
    std::string _baseUrl;
};

}  // namespace Trelvani
