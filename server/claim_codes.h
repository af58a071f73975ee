#pragma once
// Claim codes at rest. Every prize that hands a player a claim code (magic cash, the prize
// event) stores it sealed with libsodium secretbox under one key, kept in its own file
// "claim-code.key" (mode 0600) beside the database. A code never reaches the disk in the clear.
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

// Nonce, then the sealed code with its tag.
std::vector<uint8_t> SealClaimCode(std::string_view code);
// The code, or empty when the bytes do not open under the key.
std::string UnsealClaimCode(std::span<const uint8_t> sealed);

}  // namespace narvo::server
