#include "server/commands.h"

#include <unordered_map>

namespace narvo::server {

namespace {
// Every feature's commands by their cid.
const std::unordered_map<std::string_view, CommandHandler>& Handlers() {
    static const auto handlers = [] {
        std::unordered_map<std::string_view, CommandHandler> out;
        for (const Feature* feature : Features())
            for (const CommandDecl& command : feature->commands)
                out.emplace(command.cid, command.run);
        return out;
    }();
    return handlers;
}
}  // namespace

std::optional<Command> ParseEnvelope(std::string_view text, EnvelopeError& error) {
    error = EnvelopeError::None;
    nlohmann::json envelope = nlohmann::json::parse(text, nullptr, false);
    if (envelope.is_discarded()) {
        error = EnvelopeError::NotJson;
        return std::nullopt;
    }
    if (!envelope.is_object()) {
        error = EnvelopeError::NotCommand;
        return std::nullopt;
    }
    if (envelope.contains("t")) {
        error = EnvelopeError::Rpc;
        return std::nullopt;
    }
    auto cid = envelope.find("cid");
    if (cid == envelope.end() || !cid->is_string()) {
        error = EnvelopeError::NotCommand;
        return std::nullopt;
    }
    Command command;
    command.cid = cid->get<std::string>();
    command.data = nlohmann::json::object();
    auto data = envelope.find("data");
    if (data != envelope.end() && !data->is_null()) {
        if (data->is_string()) {
            const auto& inner = data->get_ref<const std::string&>();
            if (!inner.empty()) {
                command.data = nlohmann::json::parse(inner, nullptr, false);
                if (command.data.is_discarded()) {
                    error = EnvelopeError::NotJson;
                    return std::nullopt;
                }
            }
        } else {
            command.data = *data;
        }
    }
    if (!command.data.is_object()) {
        error = EnvelopeError::NotCommand;
        return std::nullopt;
    }
    return command;
}

bool IsKnownCommand(std::string_view cid) { return Handlers().contains(cid); }

std::vector<Frame> FailureFrames(const std::exception_ptr& failure) {
    if (IsStorageFull(failure)) return {GlobalSimpleNotifFrame(kStorageFull)};
    return {};
}

std::vector<Frame> RunCommand(StorageContext& ctx, const Connection& c, const Command& command) {
    auto it = Handlers().find(command.cid);
    if (it == Handlers().end()) return {};
    return it->second(ctx, c, command.data);
}

}  // namespace narvo::server
