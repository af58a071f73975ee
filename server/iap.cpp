#include "server/iap.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include <spdlog/spdlog.h>
#include <tuple>
#include "server/claim_codes.h"
#include "server/game_rules.h"
#include "server/schema.h"
#include "server/shop.h"
#include "server/vip.h"

namespace narvo::server {

using nlohmann::json;

namespace {

std::optional<std::string> Member(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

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
    if (hex.size() != key.size() * 2) return std::nullopt;
    if (sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, nullptr) !=
            0 ||
        length != key.size()) {
        return std::nullopt;
    }
    return key;
}

IapCheck CheckIapBody(std::string_view text, const IapPublicKey& key) {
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
    if (sodium_base642bin(sig, sizeof sig, signature->data(), signature->size(), nullptr,
                          &sigLength, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        sigLength != sizeof sig ||
        crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(data->data()),
                                    data->size(), key.data()) != 0) {
        return {std::nullopt, kIapBadSignature};
    }
    json signedData = json::parse(*data, nullptr, false);
    if (signedData.is_discarded() || !signedData.is_object()) return {std::nullopt, kIapMalformed};
    if (Member(signedData, "productId") != productId || Member(signedData, "orderId") != orderId ||
        Member(signedData, "purchaseToken") != token) {
        return {std::nullopt, kIapMismatch};
    }
    if (!FindGoods(*productId)) return {std::nullopt, kIapUnknownProduct};
    return {IapPurchase{*productId, *orderId, *token}, {}};
}

IapResult CreditPurchase(StorageContext& ctx, int64_t playerId, const IapPurchase& purchase) {
    // Only keyed digests reach the database: enough to know a token again, nothing to read.
    const std::vector<uint8_t> tokenDigest =
        SecretDigest(kPurchaseTokenDigest, purchase.purchaseToken);
    const ShopGoods* goods = FindGoods(purchase.productId);
    if (!goods) return {false, std::string(kIapUnknownProduct), ""};
    {
        auto q = ctx.Db().Prepare(
            "SELECT player_id, product_id FROM iap_purchases WHERE purchase_digest = ?1");
        q->BindBlob(1, tokenDigest);
        if (q->Step()) {
            if (q->Int(0) == playerId && q->Text(1) == purchase.productId)
                return {true, std::string(kIapAlreadyCredited), purchase.productId};
            return {false, std::string(kIapTokenUsed), ""};
        }
    }
    // Through the game first, so the energy refill due by now is applied as on every other read.
    ctx.GameRules().GameData(playerId);
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    Counters& c = player->counters;
    if (goods->productId == kStarterPackId && HasStarterPack(ctx, playerId))
        return {false, std::string(kIapStarterPackOwned), ""};
    if (goods->maxEnergy > 0 && c.maxEnergy >= goods->maxEnergy)
        return {false, std::string(kIapMaxEnergyFull), ""};

    AddCoins(c, goods->coin);
    c.energy = std::min<int64_t>(c.energy + goods->energy, INT32_MAX);
    c.hammer = std::min<int64_t>(c.hammer + goods->hammer, INT32_MAX);
    if (goods->maxEnergy > 0) {
        c.maxEnergy = goods->maxEnergy;
        c.energy = std::max(c.energy, c.maxEnergy);
    }
    ctx.Store().SaveCounters(*player);
    if (goods->vipDays > 0) ExtendVip(ctx, playerId, goods->vipDays);
    auto q = ctx.Db().Prepare(
        "INSERT INTO iap_purchases (purchase_digest, player_id, product_id, order_digest, "
        "credited_at) VALUES (?1, ?2, ?3, ?4, ?5)");
    q->BindBlob(1, tokenDigest)
        .Bind(2, playerId)
        .Bind(3, purchase.productId)
        .BindBlob(4, SecretDigest(kOrderIdDigest, purchase.orderId))
        .Bind(5, ctx.GameRules().Now());
    q->Run();
    return {true, std::string(kIapCredited), purchase.productId};
}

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
             if (db.HasColumn("iap_purchases", "purchase_token")) {
                 db.ExecSchema(R"sql(
CREATE TABLE iap_purchases_digested (
  purchase_digest {blob} PRIMARY KEY NOT NULL,
  player_id       BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  product_id      TEXT NOT NULL,
  order_digest    {blob} NOT NULL,
  credited_at     BIGINT NOT NULL
))sql");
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
                     auto q = db.Prepare(
                         "INSERT INTO iap_purchases_digested (purchase_digest, player_id, "
                         "product_id, order_digest, credited_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT (purchase_digest) DO NOTHING");
                     q->BindBlob(1, SecretDigest(kPurchaseTokenDigest, token)).Bind(2, playerId);
                     q->Bind(3, product)
                         .BindBlob(4, SecretDigest(kOrderIdDigest, order))
                         .Bind(5, at);
                     q->Run();
                     sodium_memzero(token.data(), token.size());
                     sodium_memzero(order.data(), order.size());
                 }
                 db.Exec("DROP TABLE iap_purchases");
                 db.Exec("ALTER TABLE iap_purchases_digested RENAME TO iap_purchases");
                 if (!rows.empty())
                     spdlog::info("{} purchase records kept as digests now", rows.size());
             }
             db.Exec(
                 "CREATE INDEX IF NOT EXISTS iap_purchases_player ON iap_purchases (player_id)");
         }},
    };
}

}  // namespace narvo::server
