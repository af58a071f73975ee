#pragma once
// The client's WebSocket commands: the envelope {"cid": ..., "data": "<json text>"} and what
// each command does to the player's state and which frames answer it.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

inline constexpr std::string_view kNoEnergy =
    "Energi kamu habis. Tunggu isi ulang energi untuk spin lagi.";
inline constexpr std::string_view kNicknameTooLong = "nickname maksimal 30 karakter";
inline constexpr std::string_view kNicknameInvalid = "nickname tidak boleh berisi karakter kontrol";
inline constexpr std::string_view kPhoneInvalid =
    "nomor telepon hanya boleh angka, maksimal 15 digit";
inline constexpr std::string_view kProfileSaved = "Profil tersimpan.";
inline constexpr int kNotificationListSize = 50;
inline constexpr size_t kMaxFcmTokenBytes = 4096;

struct Command {
    std::string cid;
    nlohmann::json data;  // always an object
};

enum class EnvelopeError { None, NotJson, NotCommand, Rpc };

// Parses one client message. `data` may be JSON text in a string (what the client sends), an
// object, or absent/null (an empty object).
std::optional<Command> ParseEnvelope(std::string_view text, EnvelopeError& error);

// Commands this back end answers.
bool IsKnownCommand(std::string_view cid);

struct Connection {
    int64_t playerId = 0;
    std::string username;
    std::string avatarBase;  // "http://host:port/avatars/"
};

// The frames that answer a command whose job failed: a refusal when the disk is full (nothing of
// it was written), none for other faults.
std::vector<Frame> FailureFrames(const std::exception_ptr& failure);

// Runs a known command on the storage thread; returns the frames to send, in order, once the
// transaction has committed.
std::vector<Frame> RunCommand(StorageContext& ctx, const Connection& connection,
                              const Command& command);

}  // namespace narvo::server
