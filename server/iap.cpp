/*
 * Checks signed store receipts and turns an accepted one into coins, energy, hammers, a higher
 * energy cap or VIP days. A request passes two stages: CheckIapBody works on the body alone,
 * without storage, and the IapPurchase it yields goes to CreditPurchase inside one storage job.
 * The iap_purchases table guards against paying twice: a row is written before the goods are
 * added, and a later receipt with the same token is answered from that row. The receipt key and
 * the delay are file-wide variables that Configure fills and ValidateIap reads. IapSchema creates
 * the table and converts its older clear-text layout to digests.
 */
#include "server/iap.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include <spdlog/spdlog.h>
#include <tuple>
#include "server/claim_codes.h"
#include "server/feature.h"
#include "server/game_rules.h"
#include "server/schema.h"
#include "server/shop.h"
#include "server/vip.h"

namespace narvo::server {

using nlohmann::json;

namespace {

// A member of another JSON type counts as missing: "orderId": 12 gives nullopt, just like no
// orderId. `o` must be an object, which both callers check first.
std::optional<std::string> Member(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Accepts 1 to `max` bytes of printable ASCII without spaces (0x21 to 0x7E), so control characters
// and UTF-8 sequences are refused.
bool Plain(std::string_view s, size_t max) {
    if (s.empty() || s.size() > max) return false;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

std::optional<IapPublicKey> ParseIapPublicKey(std::string_view hex) {
    IapPublicKey key{};
    size_t length = 0;
    // The digit count is compared before decoding, so 63 or 65 characters fail here. A character
    // that is not hex makes the decoding below fail.
    if (hex.size() != key.size() * 2) return std::nullopt;
    if (sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, nullptr) !=
            0 ||
        length != key.size()) {
        return std::nullopt;
    }
    return key;
}

// The checks run in a fixed order: shape and sizes, signature, signed fields, product. The first
// one that fails decides the refusal text, and `purchase` is set only when they have all passed.
IapCheck CheckIapBody(std::string_view text, const IapPublicKey& key) {
    // With exceptions switched off, bad JSON comes back as a discarded value instead of a throw,
    // so it can be answered as a normal refusal.
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return {std::nullopt, kIapMalformed};
    auto store = Member(body, "store");
    auto productId = Member(body, "productId");
    auto orderId = Member(body, "orderId");
    auto token = Member(body, "purchaseToken");
    auto data = Member(body, "purchaseData");
    auto signature = Member(body, "signature");
    if (!store || *store != "google" || !productId || !orderId || !token || !data || !signature ||
        !Plain(*productId, 64) || !Plain(*orderId, 128) || !Plain(*token, 256) ||
        data->size() > kMaxPurchaseDataBytes || signature->size() > 256) {
        return {std::nullopt, kIapMalformed};
    }
    unsigned char sig[crypto_sign_BYTES];
    size_t sigLength = 0;
    // A signature is 64 bytes, which is 88 characters of padded base64. The conditions are
    // evaluated left to right, so verification reads `sig` only after it has been filled
    // completely. The signature covers the bytes of the purchaseData string as decoded from the
    // body; parsing and writing that JSON again before this point could change the bytes and break
    // valid receipts.
    if (sodium_base642bin(sig, sizeof sig, signature->data(), signature->size(), nullptr,
                          &sigLength, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        sigLength != sizeof sig ||
        crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(data->data()),
                                    data->size(), key.data()) != 0) {
        return {std::nullopt, kIapBadSignature};
    }
    json signedData = json::parse(*data, nullptr, false);
    if (signedData.is_discarded() || !signedData.is_object()) return {std::nullopt, kIapMalformed};
    // The outer fields carry no signature of their own; this comparison is what ties them to the
    // signed data. A receipt signed for one product but sent with another productId ends here. A
    // field missing from the signed data is nullopt, which differs from the outer value and is
    // also a mismatch.
    if (Member(signedData, "productId") != productId || Member(signedData, "orderId") != orderId ||
        Member(signedData, "purchaseToken") != token) {
        return {std::nullopt, kIapMismatch};
    }
    if (!FindGoods(*productId)) return {std::nullopt, kIapUnknownProduct};
    return {IapPurchase{*productId, *orderId, *token}, {}};
}

// The order matters: look for an earlier credit, test whether the goods can be given, record the
// token, then change the counters. The early refusals return before the token is recorded, so such
// a receipt does not use up its token.
IapResult CreditPurchase(StorageContext& ctx, int64_t playerId, const IapPurchase& purchase) {
    // Only keyed digests reach the database: enough to know a token again, nothing to read.
    const std::vector<uint8_t> tokenDigest =
        SecretDigest(kPurchaseTokenDigest, purchase.purchaseToken);
    const ShopGoods* goods = FindGoods(purchase.productId);
    if (!goods) return {false, std::string(kIapUnknownProduct), ""};
    // A token credited before: to this player for this product it is a replay, else a misuse.
    auto credited = [&]() -> std::optional<IapResult> {
        auto q = ctx.Db().Prepare(
            "SELECT player_id, product_id FROM iap_purchases WHERE purchase_digest = ?1");
        q->BindBlob(1, tokenDigest);
        // No row means that the token has not been credited, so the caller goes on with the
        // purchase.
        if (!q->Step()) return std::nullopt;
        if (q->Int(0) == playerId && q->Text(1) == purchase.productId)
            return IapResult{true, std::string(kIapAlreadyCredited), purchase.productId};
        return IapResult{false, std::string(kIapTokenUsed), ""};
    };
    // This comes before the ownership tests below. Otherwise a repeated starter pack receipt would
    // be told that the pack is already owned, instead of getting the success answer of a replay.
    if (auto before = credited()) return *before;
    // Through the game first, so the energy refill due by now is applied as on every other read.
    ctx.GameRules().GameData(playerId);
    // Loaded after GameData so that the goods are added to the refilled energy and SaveCounters
    // does not write back older counts.
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    Counters& c = player->counters;
    if (goods->productId == kStarterPackId && HasStarterPack(ctx, playerId))
        return {false, std::string(kIapStarterPackOwned), ""};
    // goods->maxEnergy is the new cap itself, not an increase. A player with a cap of 80 is
    // refused goods with a cap of 60, since crediting them would lower it; an equal cap is refused
    // too.
    if (goods->maxEnergy > 0 && c.maxEnergy >= goods->maxEnergy)
        return {false, std::string(kIapMaxEnergyFull), ""};

    {
        // The token is taken before anything is paid: the same receipt on another back end at
        // this moment waits here for that one's commit, then finds it taken.
        auto q = ctx.Db().Prepare(
            "INSERT INTO iap_purchases (purchase_digest, player_id, product_id, order_digest, "
            "credited_at) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (purchase_digest) DO NOTHING");
        q->BindBlob(1, tokenDigest)
            .Bind(2, playerId)
            .Bind(3, purchase.productId)
            .BindBlob(4, SecretDigest(kOrderIdDigest, purchase.orderId))
            .Bind(5, ctx.GameRules().Now());
        q->Run();
        // One changed row means this job owns the token. With none, the insert met an existing
        // row, and credited() tells whether that was the same purchase or a misuse. If the row
        // cannot be read, the token is still treated as used. The counters have not been touched
        // yet, so these returns pay nothing.
        if (ctx.Db().Changes() != 1) {
            if (auto taken = credited()) return *taken;
            return {false, std::string(kIapTokenUsed), ""};
        }
    }
    AddCoins(c, goods->coin);
    // Bought energy may go above the cap: 45 of 50 plus 20 gives 65. The bound is the largest
    // 32-bit integer, and the sum is formed in 64 bits before it is limited.
    c.energy = std::min<int64_t>(c.energy + goods->energy, INT32_MAX);
    c.hammer = std::min<int64_t>(c.hammer + goods->hammer, INT32_MAX);
    // A higher cap also fills the energy up to it. The larger value is kept, so energy of 70 with
    // a new cap of 60 stays 70 instead of dropping.
    if (goods->maxEnergy > 0) {
        c.maxEnergy = goods->maxEnergy;
        c.energy = std::max(c.energy, c.maxEnergy);
    }
    ctx.Store().SaveCounters(*player);
    if (goods->vipDays > 0) ExtendVip(ctx, playerId, goods->vipDays);
    return {true, std::string(kIapCredited), purchase.productId};
}

namespace {
using nlohmann::json;

// The key receipts are checked with, and the wait before each validation. Set at start, before
// serving.
IapPublicKey iapPublicKey = *ParseIapPublicKey(kDevelopmentIapPublicKey);
int64_t iapValidateDelayMs = 0;

// Receipts and purchase tokens never reach the log; the product and the outcome do.
RestResponse ValidateIap(const RestCall& call) {
    const int64_t playerId = call.playerId;
    // The wait happens outside the storage job, so it delays this request without holding the
    // storage context.
    if (iapValidateDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(iapValidateDelayMs));
    IapCheck check = CheckIapBody(call.request.body, iapPublicKey);
    // Refusals are sent with status 200 too, so a caller has to read "success" rather than the
    // HTTP status.
    if (!check.purchase) {
        spdlog::info("iap refused for player {}: {}", playerId, check.refusal);
        return JsonResponse(200,
                            {{"success", false}, {"message", check.refusal}, {"itemName", ""}});
    }
    IapResult result = call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        return CreditPurchase(ctx, playerId, *check.purchase);
    });
    spdlog::info("iap {} for player {}: {} ({})", result.success ? "validated" : "refused",
                 playerId, check.purchase->productId, result.message);
    return JsonResponse(
        200,
        {{"success", result.success}, {"message", result.message}, {"itemName", result.itemName}});
}

// An empty setting selects the development key. The option parser tests only the length, so 64
// characters that are not all hex digits get as far as this throw and stop the start.
IapPublicKey ConfiguredKey(const IapSettings& settings) {
    auto key = ParseIapPublicKey(settings.publicKey.empty() ? kDevelopmentIapPublicKey
                                                            : settings.publicKey);
    if (!key) throw std::runtime_error("--iap-public-key is not a key");
    return *key;
}

// The published development receipt key lets anyone sign a purchase. It is said loudly on every
// start, and refused on an address other than loopback unless the operator asked for it.
void Check(const FeatureStart& start) {
    const IapSettings settings = start.options.features.Read<IapSettings>();
    // The decoded bytes are compared, not the text. Giving the development key explicitly, or in
    // upper case, is therefore recognised just like leaving the option out.
    if (ConfiguredKey(settings) != *ParseIapPublicKey(kDevelopmentIapPublicKey)) return;
    if (!start.loopback && !settings.devReceiptKey) {
        throw std::runtime_error(
            "store receipts would be checked with the published development key on " +
            start.listenAddress +
            ": give the store's key with --iap-public-key HEX (or --dev-receipt-key for a "
            "development server)");
    }
    spdlog::warn("**************************************************************************");
    spdlog::warn("WARNING: store receipts are checked with the published development key.");
    spdlog::warn("Anyone can sign a purchase with it. Give the store's key with");
    spdlog::warn("--iap-public-key HEX before this server takes real players.");
    spdlog::warn("**************************************************************************");
}

// The delay and the key are plain variables without a lock, so this must finish before requests
// reach ValidateIap.
void Configure(const FeatureStart& start) {
    const IapSettings settings = start.options.features.Read<IapSettings>();
    iapPublicKey = ConfiguredKey(settings);
    iapValidateDelayMs = settings.validateDelayMs;
}

constexpr EndpointDecl kEndpoints[] = {
    {"/iap/validate", Access::Credentials, ValidateIap},
};

// A parser returns nullopt when it accepts the value and the error text otherwise.
constexpr OptionDecl kOptions[] = {
    {"iap-public-key", "HEX", "Ed25519 key of store receipts (default: the development key)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (v.size() != 64) return "--iap-public-key needs 64 hex digits";
         o.features.Get<IapSettings>().publicKey = v;
         return std::nullopt;
     }},
    {"dev-receipt-key", "", "allow the development receipt key on an address other than loopback",
     [](Options& o, const std::string&) -> std::optional<std::string> {
         o.features.Get<IapSettings>().devReceiptKey = true;
         return std::nullopt;
     }},
    {"iap-validate-delay-ms", "N", "wait before each purchase validation (tests)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // ParseNumber receives the settings field itself as its target. The upper limit of 600000
         // ms is ten minutes.
         if (!ParseNumber<int64_t>(v, o.features.Get<IapSettings>().validateDelayMs, 0, 600'000))
             return "--iap-validate-delay-ms needs 0 to 600000";
         return std::nullopt;
     }},
};
}  // namespace

NARVO_DEFINE_FEATURE(iap) = {.name = "iap",
                             .endpoints = kEndpoints,
                             .options = kOptions,
                             .check = Check,
                             .configure = Configure,
                             .schema = IapSchema};

// Step 1 still creates the clear-text layout, and step 3 replaces it, so a database that runs both
// ends up with the digest columns that CreditPurchase uses.
SchemaSteps IapSchema() {
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS iap_purchases (
  purchase_token TEXT PRIMARY KEY NOT NULL,
  player_id      BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  product_id     TEXT NOT NULL,
  order_id       TEXT NOT NULL,
  credited_at    BIGINT NOT NULL
);
)sql";
    return {
        {1, [](Database& db) { db.ExecSchema(kTables); }},
        // Step 3: purchase tokens and order ids are kept only as keyed digests (enough to
        // refuse a token twice). Rows from before are turned over; the old table and its
        // pages are overwritten.
        {3,
         [](Database& db) {
             // The old column marks a table that still needs converting. A table already in digest
             // form skips to the index below.
             if (db.HasColumn("iap_purchases", "purchase_token")) {
                 db.ExecSchema(R"sql(
CREATE TABLE iap_purchases_digested (
  purchase_digest {blob} PRIMARY KEY NOT NULL,
  player_id       BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  product_id      TEXT NOT NULL,
  order_digest    {blob} NOT NULL,
  credited_at     BIGINT NOT NULL
))sql");
                 // The rows are collected first, and the inner block ends the SELECT before the
                 // inserts begin and the table is dropped.
                 std::vector<std::tuple<std::string, int64_t, std::string, std::string, int64_t>>
                     rows;
                 {
                     auto q = db.Prepare(
                         "SELECT purchase_token, player_id, product_id, order_id, credited_at "
                         "FROM iap_purchases");
                     while (q->Step())
                         rows.emplace_back(q->Text(0), q->Int(1), q->Text(2), q->Text(3),
                                           q->Int(4));
                 }
                 for (auto& [token, playerId, product, order, at] : rows) {
                     // The digest kinds must be the same ones CreditPurchase uses. With others, a
                     // token credited before the conversion would not be found again and its
                     // receipt could be paid a second time.
                     auto q = db.Prepare(
                         "INSERT INTO iap_purchases_digested (purchase_digest, player_id, "
                         "product_id, order_digest, credited_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT (purchase_digest) DO NOTHING");
                     q->BindBlob(1, SecretDigest(kPurchaseTokenDigest, token)).Bind(2, playerId);
                     q->Bind(3, product)
                         .BindBlob(4, SecretDigest(kOrderIdDigest, order))
                         .Bind(5, at);
                     q->Run();
                     // Wipes the clear text from memory once its digest is stored. The vector
                     // keeps its size, so the count logged below stays right.
                     sodium_memzero(token.data(), token.size());
                     sodium_memzero(order.data(), order.size());
                 }
                 // The old table has to go before the rename, because the new one takes over its
                 // name.
                 db.Exec("DROP TABLE iap_purchases");
                 db.Exec("ALTER TABLE iap_purchases_digested RENAME TO iap_purchases");
                 if (!rows.empty())
                     spdlog::info("{} purchase records kept as digests now", rows.size());
             }
             // The primary key is the digest, so finding rows by player, as the cascade from
             // players does, needs this index. It is created after the rename, since dropping the
             // old table would take its indexes along.
             db.Exec(
                 "CREATE INDEX IF NOT EXISTS iap_purchases_player ON iap_purchases (player_id)");
         }},
    };
}

}  // namespace narvo::server
