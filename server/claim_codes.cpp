/*
 * Holds one process-wide key behind a mutex and uses it to seal, open and fingerprint short
 * secrets. Configuring loads or creates the key and then swaps it into the shared state. Sealing,
 * unsealing and digesting lock that same state and, if no key is ready, generate one that lasts
 * only as long as the process. Once a different key is configured, bytes sealed under the earlier
 * one no longer open and the same text gives another digest.
 */
#include "server/claim_codes.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace narvo::server {

namespace {

using Key = std::array<uint8_t, crypto_secretbox_KEYBYTES>;

// `key` means nothing until `ready` is true; `mutex` guards both.
struct KeyState {
    std::mutex mutex;
    Key key{};
    bool ready = false;
};

KeyState& State() {
    static KeyState state;
    return state;
}

// Reads the key of `file`: true when there is one, false when the file does not exist.
bool ReadKey(const std::filesystem::path& file, Key& key) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Every open failure lands here, not only a missing file. The O_EXCL create in LoadOrCreateKey
    // then keeps an existing but unreadable file from being overwritten.
    if (fd < 0) return false;
    ssize_t got = ::read(fd, key.data(), key.size());
    ::close(fd);
    // A short file throws, so a key padded with zero bytes is never used.
    if (got != static_cast<ssize_t>(key.size()))
        throw std::runtime_error("claim code key file is damaged");
    return true;
}

Key LoadOrCreateKey(const std::filesystem::path& file) {
    Key key{};
    if (file.empty()) {
        crypto_secretbox_keygen(key.data());
        return key;
    }
    if (ReadKey(file, key)) return key;
    crypto_secretbox_keygen(key.data());
    // O_EXCL lets exactly one of several processes starting together create the file; the others
    // get EEXIST and wait for its content.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Another back end sharing the file made it first: its key, once written.
        for (int attempt = 0; attempt < 50; ++attempt) {
            try {
                // The file exists before its bytes do, so a short read here may only be early. The
                // exception is swallowed and the read repeated, 50 times 20 ms, about one second
                // in all.
                if (ReadKey(file, key)) return key;
            } catch (const std::runtime_error&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("claim code key file is damaged");
    }
    if (fd < 0) throw std::runtime_error("claim code key file cannot be created");
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    // fsync comes first in the condition so that it runs even after a short write. The key must be
    // on disk before anything is sealed under it, or a power loss could leave sealed data that
    // nothing opens.
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (!written) throw std::runtime_error("claim code key file cannot be written");
    return key;
}

void StartSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

// The key under the lock, made for this process when nothing configured one.
const Key& ReadyKey(KeyState& s) {
    // The caller must hold `s.mutex`, and may use the returned reference only while holding it.
    if (!s.ready) {
        StartSodium();
        s.key = LoadOrCreateKey({});
        s.ready = true;
    }
    return s.key;
}

}  // namespace

void ConfigureClaimCodes(const std::filesystem::path& directory) {
    // An empty directory is passed on as it is; joining it would name a key file in the working
    // directory.
    ConfigureClaimCodeKeyFile(directory.empty() ? directory : directory / kClaimCodeKeyFile);
}

void ConfigureClaimCodeKeyFile(const std::filesystem::path& file) {
    StartSodium();
    // Loading happens before the lock is taken, so a throw leaves the current key in place.
    Key key = LoadOrCreateKey(file);
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    s.key = key;
    s.ready = true;
    sodium_memzero(key.data(), key.size());
}

std::vector<uint8_t> SealSecret(std::string_view code) {
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    const Key& key = ReadyKey(s);
    // With a 24-byte nonce and a 16-byte tag, a 5-character code becomes 45 bytes.
    std::vector<uint8_t> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + code.size());
    // A fresh nonce for each call makes equal texts seal to different bytes, so sealed values
    // cannot be compared to find a match; SecretDigest serves that.
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                          out.data(), key.data());
    return out;
}

std::string UnsealSecret(std::span<const uint8_t> sealed) {
    constexpr size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Without this check the subtraction below would wrap around for short input. Exactly 40 bytes
    // can open to an empty text, which looks the same as a failure.
    if (sealed.size() < overhead) return {};
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    const Key& key = ReadyKey(s);
    std::string code(sealed.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(code.data()),
                                   sealed.data() + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(),
                                   key.data()) != 0)
        return {};
    return code;
}

std::vector<uint8_t> SecretDigest(SecretKind kind, std::string_view text) {
    static_assert(crypto_kdf_KEYBYTES == crypto_secretbox_KEYBYTES);
    std::array<uint8_t, crypto_generichash_KEYBYTES> subkey{};
    {
        KeyState& s = State();
        std::lock_guard lock(s.mutex);
        // `kind` is the subkey number and the 8-character text the derivation context. Changing
        // either changes every digest, so stored ones would stop matching. The lock covers only
        // the derivation; hashing runs outside it.
        crypto_kdf_derive_from_key(subkey.data(), subkey.size(), kind, "narvodig",
                                   ReadyKey(s).data());
    }
    std::vector<uint8_t> out(32);
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), subkey.data(), subkey.size());
    sodium_memzero(subkey.data(), subkey.size());
    return out;
}

}  // namespace narvo::server
