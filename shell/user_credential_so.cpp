#include "shell/user_credential_so.h"

#include "engine/base/secure_store.h"

namespace Trelvani {

// Only bytes in the ASCII range A to Z change, so the bytes of a multi-byte UTF-8 character pass
// through intact.
std::string ToLowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

engine::SecureStore& UserCredentialSO::Store() const {
    return _store != nullptr ? *_store : engine::SecureStore::Default();
}

void UserCredentialSO::SaveCredential(const std::string& newUsername,
                                      const std::string& newPassword) {
    std::string lower = ToLowerAscii(newUsername);
    engine::SecureStore& store = Store();
    store.SetString("username", lower);
    store.SetString("password", newPassword);
    store.Save();
    // The fields change last, so if a store call throws they keep their old values.
    username = std::move(lower);
    password = newPassword;
}

std::pair<std::string, std::string> UserCredentialSO::LoadCredential() const {
    const engine::SecureStore& store = Store();
    return {store.GetString("username").value_or(std::string()),
            store.GetString("password").value_or(std::string())};
}

void UserCredentialSO::ResetCredential() {
    SaveCredential(std::string(), std::string());
    token.clear();
}

}  // namespace Trelvani
