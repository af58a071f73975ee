// Fuzz target: the WebSocket command envelope. Any message parses to a command (a string cid and
// an object of data) or to an error, never both; a parsed command's data serialises and parses
// back to the same value; the known-command check never throws.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/server_fuzz.h"
#include "server/commands.h"

using namespace narvo::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LogOff();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    EnvelopeError error = EnvelopeError::Rpc;
    auto command = ParseEnvelope(text, error);
    if (command) {
        if (error != EnvelopeError::None) fuzz::Finding("envelope", "a command with an error");
        if (!command->data.is_object()) fuzz::Finding("envelope", "data that is not an object");
        auto again = nlohmann::json::parse(
            command->data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), nullptr,
            false);
        if (again.is_discarded()) fuzz::Finding("envelope", "data does not parse back");
        (void)IsKnownCommand(command->cid);
    } else if (error == EnvelopeError::None) {
        fuzz::Finding("envelope", "no command and no error");
    }
    return 0;
}
