#include "server/claim_codes.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <stdexcept>

namespace narvo::server {

namespace {

using Key = std::array<uint8_t, crypto_secretbox_KEYBYTES>;

struct KeyState {
    std::mutex mutex;
    Key key{};
    bool ready = false;
};

KeyState& State() {
    static KeyState state;
    return state;
}

Key LoadOrCreateKey(const std::filesystem::path& dir) {
    Key key{};
    if (dir.empty()) {
        crypto_secretbox_keygen(key.data());
        return key;
    }
    const std::filesystem::path file = dir / kClaimCodeKeyFile;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t got = ::read(fd, key.data(), key.size());
        ::close(fd);
        if (got != static_cast<ssize_t>(key.size()))
            throw std::runtime_error("claim code key file is damaged");
        return key;
    }
    crypto_secretbox_keygen(key.data());
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("claim code key file cannot be created");
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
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
    if (!s.ready) {
        StartSodium();
        s.key = LoadOrCreateKey({});
        s.ready = true;
    }
    return s.key;
}

}  // namespace

void ConfigureClaimCodes(const std::filesystem::path& directory) {
    StartSodium();
    Key key = LoadOrCreateKey(directory);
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
    std::vector<uint8_t> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + code.size());
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                          out.data(), key.data());
    return out;
}

std::string UnsealSecret(std::span<const uint8_t> sealed) {
    constexpr size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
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
