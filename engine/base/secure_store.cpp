/*
 * Seals each text under one 32-byte key and keeps the result as base64 in values_. The constructor
 * settles the key: LoadFromService tries the secret service, and when it returns false LoadKey
 * reads the key file or has CreateKey write a new one. Success sets hasKey_, which GetString and
 * SetString check before they use key_. A new key in place of a lost one leaves values sealed
 * under the old key unopenable, so they read as absent.
 */
#include "engine/base/secure_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/base/private_file.h"
#include "engine/base/secret_service.h"

namespace engine {
namespace {

// The header sizes key_ with a literal 32; the memcpy and keygen calls here rely on the two sizes
// being equal.
static_assert(crypto_secretbox_KEYBYTES == 32);

// A sealed value is base64(nonce || secretbox(name || '\0' || text)). Sealing the name with the
// text makes a value moved to another name fail to open, like a tampered one.
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// For name "token" and text "abc" the plain text is 5 + 1 + 3 = 9 bytes, the box 24 + 16 + 9 = 49,
// and the base64 68 characters.
std::string Seal(std::string_view name, std::string_view text, const unsigned char* key) {
    std::vector<unsigned char> plain;
    plain.reserve(name.size() + 1 + text.size());
    plain.insert(plain.end(), name.begin(), name.end());
    plain.push_back(0);
    plain.insert(plain.end(), text.begin(), text.end());
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   plain.size());
    unsigned char* nonce = box.data();
    // Each call needs a fresh nonce: two texts sealed under the same key and nonce would give away
    // their XOR.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(),
                          nonce, key);
    sodium_memzero(plain.data(), plain.size());
    std::string out(sodium_base64_encoded_len(box.size(), kBase64Variant), '\0');
    sodium_bin2base64(out.data(), out.size(), box.data(), box.size(), kBase64Variant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> OpenSealed(std::string_view name, const std::string& sealed,
                                      const unsigned char* key) {
    std::vector<unsigned char> box(sealed.size());
    std::size_t boxLen = 0;
    if (sodium_base642bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &boxLen,
                          nullptr, kBase64Variant) != 0)
        return std::nullopt;
    // Without this check the two subtractions below would wrap around for a short value.
    if (boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    const unsigned char* nonce = box.data();
    const unsigned char* cipher = box.data() + crypto_secretbox_NONCEBYTES;
    std::size_t cipherLen = boxLen - crypto_secretbox_NONCEBYTES;
    std::vector<unsigned char> plain(cipherLen - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(plain.data(), cipher, cipherLen, nonce, key) != 0)
        return std::nullopt;
    std::optional<std::string> result;
    // The size test comes first, as it keeps memcmp and plain[name.size()] in range. The zero byte
    // must follow the name exactly: a value sealed for "abc" does not open as "ab", where byte 2
    // is 'c'. An empty text passes and gives an empty string, not nullopt.
    if (plain.size() > name.size() && std::memcmp(plain.data(), name.data(), name.size()) == 0 &&
        plain[name.size()] == 0) {
        result.emplace(reinterpret_cast<const char*>(plain.data()) + name.size() + 1,
                       plain.size() - name.size() - 1);
    }
    sodium_memzero(plain.data(), plain.size());
    return result;
}

// The path identifies the secret in the service, so "/a/./b/../c" and "/a/c" must come out the
// same. Symlinks are not resolved, and on an error the path stays as given.
std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

}  // namespace

SecureStore::SecureStore(const std::string& dir, KeyPlace place)
    : SecureStore(dir + "/" + kStoreFileName, dir + "/" + kKeyFileName, place) {}

// Members are initialised in the header's order, so storePath_ copies the path before values_
// moves it away; swapping the two declarations would hand AbsolutePath a moved-from string.
SecureStore::SecureStore(std::string storePath, std::string keyPath, KeyPlace place)
    : keyPath_(std::move(keyPath)),
      storePath_(AbsolutePath(storePath)),
      values_(std::move(storePath)) {
    if (!SodiumReady()) {
        log::Error("Secure store: libsodium did not start");
        return;
    }
    if (place == KeyPlace::SecretService && LoadFromService()) return;
    LoadKey();
}

// The key from the secret service: the one kept there, else the key file's (moved there), else a
// new one. False when no service takes part; the key file is used then.
bool SecureStore::LoadFromService() {
    auto found = secret_service::Find(storePath_);
    if (found.outcome == secret_service::Outcome::Unavailable) {
        static std::once_flag said;
        std::call_once(said, [&] {
            log::Warning("No secret service ({}), the sealing key stays in the key file",
                         found.reason);
        });
        return false;
    }
    if (found.outcome == secret_service::Outcome::Found) {
        std::vector<unsigned char> bin(found.secret.size());
        std::size_t len = 0;
        const bool ok =
            sodium_base642bin(bin.data(), bin.size(), found.secret.data(), found.secret.size(),
                              nullptr, &len, nullptr, kBase64Variant) == 0 &&
            len == key_.size();
        if (ok) std::memcpy(key_.data(), bin.data(), key_.size());
        sodium_memzero(bin.data(), bin.size());
        sodium_memzero(found.secret.data(), found.secret.size());
        if (ok) {
            hasKey_ = true;
            inService_ = true;
            // unlink returns 0 only when a file was there, so the warning appears just for a
            // leftover one.
            if (unlink(keyPath_.c_str()) == 0)
                log::Warning("Secure store key file removed, the key is in the secret service");
            return true;
        }
        log::Warning("Secure store key in the secret service damaged, making a new key");
        crypto_secretbox_keygen(key_.data());
        return KeepInService("new key");
    }
    // Nothing kept yet: the key file's key moves there, or a new key is made.
    struct stat st {};
    if (lstat(keyPath_.c_str(), &st) == 0) {
        LoadKey();
        if (!hasKey_) return false;
        if (!KeepInService("key file")) return true;  // the key file stays in use
        // The file goes only after the service has taken the key; the other way round a refusal
        // would lose it.
        unlink(keyPath_.c_str());
        log::Info("Secure store key moved from the key file to the secret service");
        return true;
    }
    crypto_secretbox_keygen(key_.data());
    if (KeepInService("new key")) return true;
    sodium_memzero(key_.data(), key_.size());
    return false;
}

// The flags change only on success. On failure key_ keeps its bytes, and the caller decides
// whether they stay in use, as for a key read from the file, or are dropped.
bool SecureStore::KeepInService(const std::string& what) {
    std::string encoded(sodium_base64_encoded_len(key_.size(), kBase64Variant), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), key_.data(), key_.size(), kBase64Variant);
    encoded.resize(std::strlen(encoded.c_str()));
    std::string reason;
    const bool ok = secret_service::Keep(storePath_, encoded, &reason);
    sodium_memzero(encoded.data(), encoded.size());
    if (!ok) {
        log::Warning("Secret service did not keep the sealing key ({}: {}), using the key file",
                     what, reason);
        return false;
    }
    hasKey_ = true;
    inService_ = true;
    return true;
}

SecureStore::~SecureStore() { sodium_memzero(key_.data(), key_.size()); }

// The first call may block for a few seconds while the secret service is asked; later calls return
// the same object.
SecureStore& SecureStore::Default() {
    static SecureStore store(platform::DataDir(), KeyPlace::SecretService);
    return store;
}

void SecureStore::LoadKey() {
    int fd = open(keyPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            log::Warning("Secure store key file missing, making a new key");
        } else {
            log::Warning("Secure store key file unreadable, making a new key: {}",
                         std::strerror(errno));
        }
        CreateKey();
        return;
    }
    struct stat st {};
    // 077 covers the group and other bits: mode 0644 gives 044, so the file is cut back to 0600
    // and its key still used.
    if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
        log::Warning("Secure store key file was readable by others, now 0600");
        fchmod(fd, 0600);
    }
    // The spare byte exposes a file that is too long: it reads as 33 bytes, not 32, and counts as
    // damaged like a short one.
    unsigned char buf[crypto_secretbox_KEYBYTES + 1];
    std::size_t got = 0;
    while (got < sizeof buf) {
        ssize_t n = read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got != crypto_secretbox_KEYBYTES) {
        sodium_memzero(buf, sizeof buf);
        log::Warning("Secure store key file damaged, making a new key");
        CreateKey();
        return;
    }
    std::memcpy(key_.data(), buf, key_.size());
    sodium_memzero(buf, sizeof buf);
    hasKey_ = true;
}

// The key file is written whole or not at all, so a crash never leaves a half-written key.
bool SecureStore::CreateKey() {
    crypto_secretbox_keygen(key_.data());
    const bool ok = WritePrivateFile(
        keyPath_, std::string_view(reinterpret_cast<const char*>(key_.data()), key_.size()));
    // A key that did not reach the disk is wiped, or values would be sealed under a key the next
    // run cannot have.
    if (!ok) {
        log::Error("Secure store key file not written: {}", std::strerror(errno));
        sodium_memzero(key_.data(), key_.size());
        hasKey_ = false;
        return false;
    }
    hasKey_ = true;
    return true;
}

// No key or an absent name returns quietly; the log line comes only for a value that is there but
// does not open.
std::optional<std::string> SecureStore::GetString(std::string_view key) const {
    if (!hasKey_ || !values_.HasKey(key)) return std::nullopt;
    auto value = OpenSealed(key, values_.GetString(key), key_.data());
    if (!value) log::Warning("Secure store value could not be opened: {}", key);
    return value;
}

bool SecureStore::SetString(std::string_view key, std::string_view value) {
    if (!hasKey_) {
        log::Warning("Secure store has no key, value not stored: {}", key);
        return false;
    }
    values_.SetString(key, Seal(key, value, key_.data()));
    return values_.Save();
}

void SecureStore::DeleteKey(std::string_view key) { values_.DeleteKey(key); }

bool SecureStore::Save() { return values_.Save(); }

}  // namespace engine
