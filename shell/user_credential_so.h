#pragma once
// The signed-in player's credentials. "username" and "password" live in the secure credential
// store (sealed on disk); the session token is kept in memory only and never persisted.
#include <string>
#include <utility>

namespace engine {
class SecureStore;
}

namespace Trelvani {

class UserCredentialSO {
public:
    // Lower-case user name of the signed-in player; set by SaveCredential.
    std::string username;
    // Session token of the last successful login or registration; memory only.
    std::string token;
    // Password of the last successful login or registration in this run.
    std::string password;

    // Lower-cases `username`, stores both values, flushes the store at once, then sets the
    // fields `username` and `password` to the stored values.
    void SaveCredential(const std::string& username, const std::string& password);
    // The stored (user name, password), each empty when absent. Leaves the fields alone.
    std::pair<std::string, std::string> LoadCredential() const;
    // Stores two empty texts and clears the token.
    void ResetCredential();
    void SetToken(const std::string& value) { token = value; }

    // The store this asset reads and writes; the process-wide one unless set (tests).
    void UseStore(engine::SecureStore* store) { _store = store; }

private:
    engine::SecureStore& Store() const;
    engine::SecureStore* _store = nullptr;
};

// Lower case for ASCII letters; other characters are kept as they are.
std::string ToLowerAscii(std::string text);

}  // namespace Trelvani
