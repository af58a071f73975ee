#pragma once
// The desktop build's push messaging service. The dependency check always succeeds; the token is
// 32 random bytes in hex, created on first use and kept in "<data dir>/push_token" (mode 0600),
// so it stays the same from run to run. No messages are delivered on the desktop: there is no
// channel for them. Results arrive from the engine's delay pass on the main thread.
#include <set>
#include <string>

#include "services/push/push_service.h"

namespace Trelvani::Push {

inline constexpr const char* kTokenFileName = "push_token";

class LocalPushService final : public PushService {
public:
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    std::string DefaultApp() const override { return "[DEFAULT]"; }
    void GetToken(std::function<void(bool, const std::string&)> done) override;
    void Subscribe(const std::string& topic) override { _topics.insert(topic); }
    void Unsubscribe(const std::string& topic) override { _topics.erase(topic); }

    const std::set<std::string>& Topics() const { return _topics; }

    // The token kept in `dir`, made and written there when there is none (or it is unreadable).
    // Empty when no token could be kept.
    static std::string LoadOrCreateToken(const std::string& dir);

private:
    std::set<std::string> _topics;
};

}  // namespace Trelvani::Push
