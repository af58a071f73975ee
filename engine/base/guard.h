#pragma once
// The one place that calls a handler on behalf of the engine or a layer above it and contains
// what it throws: the failure is logged as an error and the caller goes on. Event delivery, the
// frame loop, the HTTP pump, the dispatcher and the lifecycle passes all call through it.
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

// Logs "<what> failed: <reason>", or "<what> failed" when the reason is unknown.
void LogHandlerFailure(std::string_view what, const char* reason) noexcept;

namespace detail {
// The text of `what`: called on failure only. `what` is taken by value so that the caller's copy
// never has its address taken and stays in registers on the path that does not fail.
template <typename What>
std::string HandlerName(What what) {
    if constexpr (std::is_invocable_v<What&>)
        return std::string(what());
    else
        return std::string(std::string_view(what));
}
}  // namespace detail

// Runs fn(). When it throws, the error "<what> failed: <reason>" is logged and false is
// returned; true when fn returned normally. `what` is a text, or a callable returning one that
// is only called on failure (so a hot path builds no text).
template <typename What, typename F>
bool Guarded(What what, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (const std::exception& e) {
        try {
            LogHandlerFailure(detail::HandlerName(what), e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            LogHandlerFailure(detail::HandlerName(what), nullptr);
        } catch (...) {
        }
    }
    return false;
}

}  // namespace engine
