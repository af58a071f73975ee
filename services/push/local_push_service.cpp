/*
 * Stands in for a push service on the desktop by answering through zero-length delays and keeping
 * a random token in a file. GetToken() reads or creates that token inside the delayed call and
 * reports an empty result as failure.
 */
#include "services/push/local_push_service.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/routine.h"

namespace Trelvani::Push {
namespace {

constexpr std::size_t kTokenBytes = 32;

// 32 bytes make 64 hex digits. The cast is needed because isxdigit has undefined behaviour for
// negative char values.
bool IsToken(const std::string& text) {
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
        if (in && std::getline(in, kept) && IsToken(kept)) return kept;
    }
    // A negative result means failure; libsodium returns 1 when it is already initialized, which
    // is fine here.
    if (sodium_init() < 0) return {};
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    char hex[kTokenBytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    std::string token(hex);
    // The mode applies when the file is created; an existing file keeps the permissions it has.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    std::string line = token + "\n";
    // A short write counts as failure. A file cut off before 64 digits then fails IsToken() on the
    // next call and is replaced.
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return written ? token : std::string();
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
