#pragma once
// Account rules: user name and password checks (at least as strict as the client's), password
// hashing (argon2id) and session tokens (32 random bytes, stored only as a digest).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace narvo::server {

// Refusal texts shown to the player.
inline constexpr std::string_view kUsernameMissing = "username harus diisi";
inline constexpr std::string_view kUsernameTooShort = "username harus lebih dari 3 huruf";
inline constexpr std::string_view kUsernameTooLong = "username maximal 20 huruf";
inline constexpr std::string_view kUsernameBadChars =
    "username hanya boleh berisi huruf, angka dan tanda baca, tanpa spasi";
inline constexpr std::string_view kPasswordTooShort = "password harus lebih dari 3 huruf";
inline constexpr std::string_view kPasswordTooLong = "password harus kurang dari 30 huruf";
inline constexpr std::string_view kUsernameTaken = "username sudah dipakai";
inline constexpr std::string_view kWrongCredentials = "username atau password salah";

// --weak-password-hash, --auth-attempts-per-minute and --login-failures-per-name: the cost of
// password hashing and the attempt limits of logins and registrations, which the network layer
// applies before a request reaches the account endpoints.
struct AccountSettings {
    bool weakPasswordHash = false;
    int64_t attemptsPerMinute = 60;     // per peer address, as a burst and per minute
    int64_t loginFailuresPerName = 10;  // per name and address; ten times that per name
};

// Length in UTF-16 code units, as the client counts; nullopt for text that is not UTF-8.
std::optional<size_t> Utf16Length(std::string_view utf8);

// The refusal text for a user name to register, or nullopt when it is acceptable.
std::optional<std::string_view> CheckUsername(std::string_view username);
std::optional<std::string_view> CheckPassword(std::string_view password);

// ASCII lower case; user names are stored and compared this way.
std::string NormalizeUsername(std::string_view username);

class PasswordHasher {
public:
    // `weak`: the library's minimum cost, for tests and benchmarks only.
    explicit PasswordHasher(bool weak);
    std::string Hash(std::string_view password) const;
    bool Verify(std::string_view storedHash, std::string_view password) const;
    // Spends the time of one verification, so an unknown name answers as slowly as a known one.
    void VerifyDummy(std::string_view password) const;

private:
    unsigned long long opsLimit_;
    size_t memLimit_;
    std::string dummyHash_;
};

// 32 random bytes as 64 lower-case hex digits.
std::string NewSessionToken();
// The digest kept in storage (BLAKE2b-256, hex).
std::string TokenDigest(std::string_view token);
// Constant-time comparison of two digests.
bool SameDigest(std::string_view a, std::string_view b);

}  // namespace narvo::server
