#pragma once
// The secure credential store: texts sealed with libsodium's crypto_secretbox (a random nonce
// per value) under a random key. The sealed values live in their own key-value store file; key
// names are kept in the clear, values never.
//
// Where the key lives: with KeyPlace::SecretService (the process-wide store) in the desktop's
// secret service when one runs, so reading the data directory does not give the key away; a
// key file left by an earlier run moves there and the file is removed. Where no secret service
// runs (headless, CI) the key stays in its own key file, created with mode 0600, and the log
// says so once. KeyPlace::File always uses the key file.
//
// A value that cannot be opened (missing or wrong key, tampered or moved to another name) reads
// as absent, with a log line. A missing key file gets a new key. Saving works as for
// KeyValueStore: every write is committed as it is made. Main thread.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/kv_store.h"

namespace engine {

class SecureStore {
public:
    enum class KeyPlace { File, SecretService };
    // Values in "<dir>/secure.sqlite3", the key in "<dir>/secure.key" (or the secret service).
    explicit SecureStore(const std::string& dir, KeyPlace place = KeyPlace::File);
    SecureStore(std::string storePath, std::string keyPath, KeyPlace place = KeyPlace::File);
    ~SecureStore();
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    // The process-wide store in platform::DataDir(), opened on first use.
    static SecureStore& Default();
    static constexpr const char* kStoreFileName = "secure.sqlite3";
    static constexpr const char* kKeyFileName = "secure.key";

    std::optional<std::string> GetString(std::string_view key) const;
    // False (with a log line) when the value could not be sealed or the disk refused it; the
    // stored value is then the one before.
    bool SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    bool Save();

    // False when no key could be read or made: reads are absent, writes are dropped.
    bool Usable() const { return hasKey_; }
    // True when the key is kept by the secret service (no key file).
    bool KeyInSecretService() const { return inService_; }

private:
    void LoadKey();
    bool CreateKey();
    bool LoadFromService();
    bool KeepInService(const std::string& reasonPrefix);

    std::string keyPath_;
    std::string storePath_;
    KeyValueStore values_;
    std::array<unsigned char, 32> key_{};
    bool hasKey_ = false;
    bool inService_ = false;
};

}  // namespace engine
