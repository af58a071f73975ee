#pragma once
// Store purchase validation ("/iap/validate"). The body names the store ("google"), the
// product, order and purchase token, and carries the signed purchase data with its Ed25519
// signature (base64). The signature must verify with the store's public key, the signed data
// must name the same product, order and token, and the product must exist. The goods are
// credited once per purchase token, in the same transaction that records the token: a token
// seen again for the same player and product answers success without crediting; a token
// recorded for another product or player is refused.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/storage_context.h"

namespace narvo::server {

// The public key matching the development signing key of the client's development config.
inline constexpr std::string_view kDevelopmentIapPublicKey =
    "3ef25dbd4840cf025daed7a72cb7fbdc5b0c95559f6cc5244953cef80ca9e618";
inline constexpr size_t kMaxPurchaseDataBytes = 4096;

inline constexpr std::string_view kIapMalformed = "data pembelian tidak valid";
inline constexpr std::string_view kIapBadSignature = "tanda tangan pembelian tidak valid";
inline constexpr std::string_view kIapMismatch = "data pembelian tidak cocok";
inline constexpr std::string_view kIapUnknownProduct = "produk tidak dikenal";
inline constexpr std::string_view kIapTokenUsed = "token pembelian sudah dipakai";
inline constexpr std::string_view kIapStarterPackOwned = "paket pemula sudah pernah dibeli";
inline constexpr std::string_view kIapMaxEnergyFull = "energi maksimal sudah penuh";
inline constexpr std::string_view kIapCredited = "pembelian berhasil";
inline constexpr std::string_view kIapAlreadyCredited = "pembelian sudah diproses";

using IapPublicKey = std::array<uint8_t, 32>;

// A key from 64 hex digits; nullopt for anything else.
std::optional<IapPublicKey> ParseIapPublicKey(std::string_view hex);

struct IapPurchase {
    std::string productId;
    std::string orderId;
    std::string purchaseToken;
};

struct IapCheck {
    std::optional<IapPurchase> purchase;  // set when the body is good
    std::string_view refusal;             // else why not
};

// Everything that needs no storage: the body's shape, the signature, the signed fields.
IapCheck CheckIapBody(std::string_view body, const IapPublicKey& key);

struct IapResult {
    bool success = false;
    std::string message;
    std::string itemName;
};

// --iap-public-key, --dev-receipt-key and --iap-validate-delay-ms.
struct IapSettings {
    std::string publicKey;  // 64 hex digits; empty: the development key
    // The development receipt key on an address other than loopback: refused unless given.
    bool devReceiptKey = false;
    int64_t validateDelayMs = 0;  // a wait before each validation (tests)
};

// Credits a checked purchase to the player (one storage job, one transaction).
IapResult CreditPurchase(StorageContext& ctx, int64_t playerId, const IapPurchase& purchase);

}  // namespace narvo::server
