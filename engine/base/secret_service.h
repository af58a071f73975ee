#pragma once
// The desktop's secret service (GNOME Keyring, KWallet, ... over D-Bus, through libsecret):
// where the secure store keeps its sealing key when one runs. One secret per store file, under
// the store's absolute path. Every call gives up after a few seconds (a service that never
// answers, a prompt nobody sees) and then counts as no service. Any thread.
#include <optional>
#include <string>

namespace engine::secret_service {

enum class Outcome { Found, Absent, Unavailable };

struct Lookup {
    Outcome outcome = Outcome::Unavailable;
    std::string secret;  // when Found
    std::string reason;  // when Unavailable
};

// The secret kept for `storePath`.
Lookup Find(const std::string& storePath);
// Keeps `secret` for `storePath` (replacing one kept before). False, with the reason, when the
// service did not take it.
bool Keep(const std::string& storePath, const std::string& secret, std::string* reason);
// Removes the secret kept for `storePath`, if any.
void Forget(const std::string& storePath);

}  // namespace engine::secret_service
