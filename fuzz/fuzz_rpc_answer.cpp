// Fuzz target: RPC answers (tag-0 messages) through WebsocketManager's receive path with a few
// requests pending. The input is the answer text; bytes 0x1E (never valid in JSON) split it into
// several answers handled one after the other. Checked: a message completes at most one result,
// a completed result keeps its first value, and a result completes only from an answer that is
// an object naming its id with a text data equal to the value.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/websocket_manager.h"

namespace {

namespace nw = Trelvani::Networking;

constexpr int kPending = 3;  // ids 1..3

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "rpc answer: %s\n", what);
    std::abort();
}

// The answer must name `id` and carry `value` as its data.
void CheckNames(std::string_view text, int id, const std::string& value) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("id") || !j.contains("data"))
        Finding("completed by a message that is not an answer object");
    if (!j["id"].is_number_integer() || j["id"].get<int64_t>() != id)
        Finding("completed a result its answer does not name");
    if (!j["data"].is_string() || j["data"].get<std::string>() != value)
        Finding("completed with a value that is not the answer's data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (nw::SetFrameLogging(false), true);
    (void)quiet;
    nw::WebsocketManager manager;
    std::array<nw::RpcResult, kPending> pending;
    for (auto& p : pending) p = manager.SendRpcAsync(nw::JoinBattlegroundRpc{7, "1.0"});

    std::array<bool, kPending> done{};
    std::array<std::string, kPending> values;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\x1e', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view text = input.substr(start, end - start);
        std::vector<uint8_t> message(4 + text.size(), 0);  // tag 0, then the text
        std::copy(text.begin(), text.end(), message.begin() + 4);
        manager.HandleMessage(std::move(message));

        int completed = 0;
        for (int i = 0; i < kPending; ++i) {
            if (done[i]) {
                if (!pending[i].IsCompleted() || pending[i].Value() != values[i])
                    Finding("a completed result changed");
            } else if (pending[i].IsCompleted()) {
                ++completed;
                done[i] = true;
                values[i] = pending[i].Value();
                CheckNames(text, i + 1, values[i]);
            }
        }
        if (completed > 1) Finding("one answer completed several results");
        start = end + 1;
    }
    return 0;
}
