#pragma once
// The pending result of one RPC request: an engine::Pending<std::string> completed once, either
// with the answer's data text or, when the connection it waits on closes first, as failed. An
// engine routine co_awaits it; the routine continues in the routine pass of the frame whose pump
// handled the answer or the close (at once when the result is already complete). Copies share
// one state. A routine stopped while waiting is never resumed.
//
// A failed result: IsCompleted() and IsFailed() are true, and co_await and Value() give the text
// kConnectionClosed (not JSON, so code that parses the data fails on it as well). IsFailed() is
// what tells it from an answer whose data happens to read the same.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/routine.h"

namespace Trelvani::Networking {

class RpcResult : public engine::Pending<std::string> {
public:
    // The value of a result whose connection closed before its answer arrived.
    static constexpr std::string_view kConnectionClosed = "rpc failed: connection closed";

    // Answered or failed.
    bool IsCompleted() const { return Ready(); }
    bool IsFailed() const { return *_failed; }
    // The answer's data (kConnectionClosed when failed); empty until completed.
    const std::string& Value() const {
        static const std::string kEmpty;
        return Ready() ? engine::Pending<std::string>::Value() : kEmpty;
    }
    // Completes with `data`. A result completes once: later calls (and a later Fail) change
    // nothing and return false.
    bool Complete(std::string data) { return Set(std::move(data)); }
    // Completes as failed with kConnectionClosed; false when already complete.
    bool Fail() {
        if (Ready()) return false;
        *_failed = true;  // before the value, so whoever sees it complete sees it failed
        return Set(std::string(kConnectionClosed));
    }

private:
    std::shared_ptr<bool> _failed = std::make_shared<bool>(false);
};

}  // namespace Trelvani::Networking
