#pragma once
// Secrets at rest, under one key kept in its own file "claim-code.key" (mode 0600) beside the
// database. Every prize that hands a player a claim code (magic cash, the prize event) stores it
// sealed with libsodium secretbox, and so do push tokens; purchase tokens and order ids, needed
// only to recognise them again, are stored as keyed BLAKE2b digests under keys derived from it.
// None of them reaches the disk in the clear.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::server {

inline constexpr std::string_view kClaimCodeKeyFile = "claim-code.key";

// Loads the key from `directory`, creating the file on first start; an empty directory: a key
// for this process only. Throws when the key file is damaged or cannot be written. Called once
// before the storage thread starts; tests call it again between cases. Without a call, the
// first seal uses a key for this process only.
void ConfigureClaimCodes(const std::filesystem::path& directory);
// The same with the key file named: several back ends on one database share one file (the
// first to start makes it).
void ConfigureClaimCodeKeyFile(const std::filesystem::path& file);

// Nonce, then the sealed text with its tag.
std::vector<uint8_t> SealSecret(std::string_view text);
// The text, or empty when the bytes do not open under the key.
std::string UnsealSecret(std::span<const uint8_t> sealed);
inline std::vector<uint8_t> SealClaimCode(std::string_view code) { return SealSecret(code); }
inline std::string UnsealClaimCode(std::span<const uint8_t> sealed) { return UnsealSecret(sealed); }

// What a digest is of: each kind has its own derived key, so equal texts of two kinds differ.
enum SecretKind : uint64_t { kPurchaseTokenDigest = 1, kOrderIdDigest = 2 };
// 32 bytes: the same text and kind give the same digest under the same key file.
std::vector<uint8_t> SecretDigest(SecretKind kind, std::string_view text);

}  // namespace narvo::server
