#pragma once
// The client's WebSocket commands: the envelope {"cid": ..., "data": "<json text>"}, and the
// lookup of the feature that declared a command (server/feature.h), which runs it.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/feature.h"
#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

struct Command {
    std::string cid;
    nlohmann::json data;  // always an object
};

enum class EnvelopeError { None, NotJson, NotCommand, Rpc };

// Parses one client message. `data` may be JSON text in a string (what the client sends), an
// object, or absent/null (an empty object).
std::optional<Command> ParseEnvelope(std::string_view text, EnvelopeError& error);

// Commands this back end answers: those the features declare.
bool IsKnownCommand(std::string_view cid);

// The frames that answer a command whose job failed: a refusal when the disk is full (nothing of
// it was written), none for other faults.
std::vector<Frame> FailureFrames(const std::exception_ptr& failure);

// Runs a known command on the storage thread; returns the frames to send, in order, once the
// transaction has committed. An unknown one does nothing and answers nothing.
std::vector<Frame> RunCommand(StorageContext& ctx, const Connection& connection,
                              const Command& command);

}  // namespace narvo::server
