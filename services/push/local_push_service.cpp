/*
 * Stands in for a push platform on the desktop: both requests answer through a zero-length delay
 * instead of inside the call, and the token comes from a file that is created on demand.
 */
#include "services/push/local_push_service.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/base/private_file.h"
#include "engine/core/routine.h"

namespace Trelvani::Push {
namespace {

constexpr std::size_t kTokenBytes = 32;

bool IsToken(const std::string& text) {
    // Two hex digits per byte: 32 bytes make exactly 64 characters.
    if (text.size() != kTokenBytes * 2) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

std::string LocalPushService::LoadOrCreateToken(const std::string& dir) {
    const std::string path = dir + "/" + kTokenFileName;
    {
        std::ifstream in(path);
        std::string kept;
        // Only the first line counts, without its newline. A missing, short or non-hex token falls
        // through and is replaced.
        if (in && std::getline(in, kept) && IsToken(kept)) return kept;
    }
    // A return of 1 means the library was already initialized, so only negative values are
    // failures.
    if (sodium_init() < 0) return {};
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    // The extra byte holds the terminating null that sodium_bin2hex writes.
    char hex[kTokenBytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    std::string token(hex);
    // A token that could not be saved is withheld, since the next run would create a different
    // one.
    return engine::WritePrivateFile(path, token + "\n") ? token : std::string();
}

void LocalPushService::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    engine::Delay(0, [done = std::move(done)] {
        if (done) done(DependencyStatus::Available);
    });
}

void LocalPushService::GetToken(std::function<void(bool, const std::string&)> done) {
    engine::Delay(0, [done = std::move(done)] {
        std::string token = LoadOrCreateToken(engine::platform::DataDir());
        if (done) done(!token.empty(), token);
    });
}

}  // namespace Trelvani::Push
