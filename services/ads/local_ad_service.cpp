/*
 * Simulates rewarded ads with timers and an overlay. Later files each delay handle under the
 * listener's address, so that Forget can cancel them together. Show builds a LocalAdView, whose
 * Update runs the countdown and whose buttons call Finish, which passes the result to the closure
 * set in Show. Loading and showing succeed only once the initialization delay has fired, and
 * _loadListeners remembers whom to tell when a skipped ad is offered again.
 */
#include "services/ads/local_ad_service.h"

#include <cmath>
#include <string>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/gfx/button.h"
#include "engine/gfx/text.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::Ads {

using engine::Node;

void LocalAdView::Start() { ShowRemaining(); }

void LocalAdView::Update(float dt) {
    // Once the countdown has reached zero, later frames stop here, so the close button is
    // activated only once.
    if (_finished || _remaining <= 0.0f) return;
    _remaining -= dt;
    if (_remaining <= 0.0f) {
        _remaining = 0.0f;
        if (auto* close = _closeAdButton.get()) close->node()->SetActive(true);
    }
    ShowRemaining();
}

void LocalAdView::ShowRemaining() {
    auto* text = _countdownText.get();
    if (!text) return;
    if (_remaining > 0.0f) {
        // Rounding up shows 5 for 4.2 and 1 for 0.3, so a 0 is never displayed; the text is
        // cleared when time is up.
        text->text = std::to_string(static_cast<int>(std::ceil(_remaining)));
    } else {
        text->text.clear();
    }
}

void LocalAdView::Finish(ShowCompletionState state) {
    // Both buttons can be present at the end of the countdown; the flag lets only the first click
    // report a result.
    if (_finished) return;
    _finished = true;
    node()->Destroy();
    // The callback is moved into a local first, so the listener may call Forget, which resets
    // onFinished, without destroying the function that is still running.
    if (auto fn = std::move(onFinished)) fn(state);
}

void LocalAdService::Later(const void* listener, int ms, std::function<void()> fn) {
    auto& handles = _pending[listener];
    // Handles that have fired are dropped on each new call, so a listener used for many loads does
    // not gather dead ones.
    std::erase_if(handles, [](const engine::DelayHandle& h) { return !h.IsActive(); });
    handles.push_back(engine::Delay(ms, std::move(fn)));
}

void LocalAdService::Forget(const void* listener) {
    auto it = _pending.find(listener);
    if (it != _pending.end()) {
        for (auto& handle : it->second) handle.Cancel();
        _pending.erase(it);
    }
    // Without this, a video skipped later would report itself ready to a listener that no longer
    // exists.
    std::erase_if(_loadListeners,
                  [listener](const auto& entry) { return entry.second.first == listener; });
    if (auto* view = _showing.get()) {
        view->onFinished = nullptr;
    }
}

void LocalAdService::Initialize(const std::string& gameId, bool testMode,
                                IInitializationListener* listener) {
    _testMode = testMode;
    engine::log::Info("Local ad service: initializing " + gameId +
                      (testMode ? " (test mode)" : ""));
    // The cast to void yields the address of the complete object, so an object implementing
    // several listener interfaces has one key for them all. A null listener gives a null key.
    const void* key = dynamic_cast<const void*>(listener);
    Later(key, kLocalInitializeMs, [this, listener] {
        _initialized = true;
        if (listener) listener->OnInitializationComplete();
    });
}

void LocalAdService::Load(const std::string& adUnitId, ILoadListener* listener) {
    const void* key = dynamic_cast<const void*>(listener);
    // A newer load of the same ad unit replaces the earlier listener here, though the earlier load
    // still gets its own answer.
    if (listener) _loadListeners[adUnitId] = {key, listener};
    Later(key, kLocalLoadMs, [this, adUnitId, listener] {
        if (!listener) return;
        // Checked when the delay fires, not when Load is called: a load requested together with
        // Initialize succeeds, as 500 ms outlasts 300 ms.
        if (!_initialized) {
            listener->OnAdFailedToLoad(adUnitId, LoadError::Initialization,
                                       "the ad service is not initialized");
            return;
        }
        listener->OnAdLoaded(adUnitId);
    });
}

void LocalAdService::Show(const std::string& adUnitId, IShowListener* listener) {
    const void* key = dynamic_cast<const void*>(listener);
    if (!_initialized || _showing.get()) {
        ShowError error = _initialized ? ShowError::AlreadyShowing : ShowError::NotInitialized;
        Later(key, 0, [adUnitId, listener, error] {
            if (listener) listener->OnShowFailure(adUnitId, error, "the ad cannot be shown");
        });
        return;
    }
    using namespace layout;
    Node* root = &engine::SceneManager::ActiveSceneRoot();
    Node* node = AddOverlay(root, Overlay::Loading, "LocalAdView");
    Dim(node);
    auto* view = node->AddComponent<LocalAdView>();
    Node* title = Place(node, "Title", 60, 420, 600, 120);
    AddText(title, "Video iklan", 56, engine::TextAnchor::MiddleCenter, palette::kGold, true);
    Node* countdown = Place(node, "CountdownText", 260, 560, 200, 160);
    view->_countdownText =
        AddText(countdown, "", 96, engine::TextAnchor::MiddleCenter, palette::kCream, true);
    view->_skipAdButton = AddClickButton(node, "SkipAd", 440, 60, 240, 90, "game/button_red",
                                         "LEWATI", 30, [v = engine::Weak<LocalAdView>(view)] {
                                             // The weak reference turns a click that arrives after
                                             // the view is gone into a no-op.
                                             if (auto* p = v.get())
                                                 p->Finish(ShowCompletionState::Skipped);
                                         });
    view->_closeAdButton = AddClickButton(node, "CloseAd", 210, 1000, 300, 110, "game/button_gold",
                                          "TUTUP", 36, [v = engine::Weak<LocalAdView>(view)] {
                                              if (auto* p = v.get())
                                                  p->Finish(ShowCompletionState::Completed);
                                          });
    view->_closeAdButton.get()->node()->SetActive(false);
    view->onFinished = [this, key, adUnitId, listener](ShowCompletionState state) {
        if (listener) listener->OnShowComplete(adUnitId, state);
        // A skipped video was not used up: the service offers it again, as it offers a freshly
        // loaded one, without a new load being asked for.
        if (state == ShowCompletionState::Skipped) {
            auto loader = _loadListeners.find(adUnitId);
            if (loader == _loadListeners.end()) return;
            const auto [loaderKey, loadListener] = loader->second;
            // Filed under the load listener's key rather than the show listener's, so forgetting
            // the load listener cancels this answer too.
            Later(loaderKey, kLocalLoadMs, [adUnitId, loadListener] {
                engine::log::Info("Local ad service: skipped ad ready again");
                loadListener->OnAdLoaded(adUnitId);
            });
        }
    };
    _showing = view;
    Later(key, 0, [adUnitId, listener] {
        if (listener) listener->OnShowStart(adUnitId);
    });
}

}  // namespace Trelvani::Ads
