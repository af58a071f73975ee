#pragma once
// The desktop build's rewarded-ad service. Initialization and loading succeed after a short delay
// of game time; showing opens a full-screen "LocalAdView" over the active scene with a 5 s
// countdown: its "SkipAdButton" ends the show as skipped, and its "CloseAdButton", which appears
// when the countdown ends, ends it as completed. A skipped video stays ready: the service reports
// it loaded again after the load delay, with no load asked for. Every answer is delivered from the
// engine's delay pass on the main thread.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "services/ads/ad_service.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Trelvani::Ads {

inline constexpr int kLocalInitializeMs = 300;
inline constexpr int kLocalLoadMs = 500;
inline constexpr float kLocalAdSeconds = 5.0f;

class LocalAdView : public engine::Component {
    NARVO_COMPONENT(LocalAdView)
public:
    // Scene-set (by the service when it opens the view).
    engine::Weak<engine::Text> _countdownText;
    engine::Weak<engine::Button> _skipAdButton;
    engine::Weak<engine::Button> _closeAdButton;
    // Called once, with the way the show ended; the view's node is destroyed right after.
    std::function<void(ShowCompletionState)> onFinished;

    void Start() override;
    void Update(float dt) override;
    void Finish(ShowCompletionState state);
    float Remaining() const { return _remaining; }

private:
    void ShowRemaining();
    float _remaining = kLocalAdSeconds;
    bool _finished = false;
};

class LocalAdService final : public AdService {
public:
    void Initialize(const std::string& gameId, bool testMode,
                    IInitializationListener* listener) override;
    void Load(const std::string& adUnitId, ILoadListener* listener) override;
    void Show(const std::string& adUnitId, IShowListener* listener) override;
    void Forget(const void* listener) override;
    bool IsTestMode() const override { return _testMode; }

private:
    // Runs `fn` after `ms` unless `listener` is forgotten first.
    void Later(const void* listener, int ms, std::function<void()> fn);

    bool _initialized = false;
    bool _testMode = false;
    std::unordered_map<const void*, std::vector<engine::DelayHandle>> _pending;
    engine::Weak<LocalAdView> _showing;
    // The listener of the last load of each ad unit (with its key for Forget): told when a
    // skipped video is ready again.
    std::unordered_map<std::string, std::pair<const void*, ILoadListener*>> _loadListeners;
};

}  // namespace Trelvani::Ads
