#pragma once
// The pending result of one RPC request: an engine::Pending<std::string> completed once with the
// answer's data text. An engine routine co_awaits it; the routine continues in the routine pass
// of the frame whose pump handled the answer (at once when the answer is already there). Copies
// share one state. A routine stopped while waiting is never resumed.
#include <string>
#include <utility>

#include "engine/routine.h"

namespace Trelvani::Networking {

class RpcResult : public engine::Pending<std::string> {
public:
    bool IsCompleted() const { return Ready(); }
    // The answer's data; empty until completed.
    const std::string& Value() const {
        static const std::string kEmpty;
        return Ready() ? engine::Pending<std::string>::Value() : kEmpty;
    }
    // Completes with `data`. A result completes once: later calls change nothing and return false.
    bool Complete(std::string data) { return Set(std::move(data)); }
};

}  // namespace Trelvani::Networking
