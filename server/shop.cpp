/*
 * Looks up what a product credits in a fixed table, and answers the client's request for its shop
 * flags. The flags are worked out afresh on each request from the recorded purchases and the
 * player's counters; nothing is kept here. The feature declaration at the end ties the command
 * name to FetchShopData, whose one frame UserShopDataFrame builds.
 */
#include "server/shop.h"

#include <array>

#include <flatbuffers/flatbuffers.h>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/feature.h"
#include "server/iap.h"

namespace narvo::server {

namespace {

// Kept in step with the client's catalogue (features/shop/shop_catalogue.cpp).
constexpr std::array<ShopGoods, 10> kGoods{{
    {"koin_25k", 25'000, 0, 0, 0, 0},
    {"koin_60k", 60'000, 0, 0, 0, 0},
    {"koin_200k", 200'000, 0, 0, 0, 0},
    {"energi_50", 0, 50, 0, 0, 0},
    {"energi_150", 0, 150, 0, 0, 0},
    {"max_energy_100", 0, 0, kUpgradedMaxEnergy, 0, 0},
    {"palu_5", 0, 0, 0, 5, 0},
    {"palu_20", 0, 0, 0, 20, 0},
    {"paket_pemula_20k", 100'000, 100, 0, 3, 0},
    {"vip_member", 0, 0, 0, 0, kVipDays},
}};

}  // namespace

// The pointer is into a constant table, so it stays valid for the whole run and the caller never
// frees it.
const ShopGoods* FindGoods(std::string_view productId) {
    for (const ShopGoods& goods : kGoods) {
        if (goods.productId == productId) return &goods;
    }
    return nullptr;
}

bool HasStarterPack(StorageContext& ctx, int64_t playerId) {
    auto q = ctx.Db().Prepare(
        "SELECT 1 FROM iap_purchases WHERE player_id = ?1 AND product_id = ?2 LIMIT 1");
    q->Bind(1, playerId).Bind(2, kStarterPackId);
    return q->Step();
}

// At or above, so a player whose maximum is past 100 counts as upgraded too.
bool HasFullMaxEnergy(const Counters& counters) { return counters.maxEnergy >= kUpgradedMaxEnergy; }

Frame UserShopDataFrame(bool alreadyPurchasePaketPemulaHemat, bool alreadyMaxFullEnergy) {
    namespace NM = NetworkMessage;
    flatbuffers::FlatBufferBuilder fbb(32);
    // FlatBuffers leaves out fields equal to their default; forced, a false flag is written as
    // well.
    fbb.ForceDefaults(true);
    fbb.Finish(NM::CreateUserShopData(fbb, alreadyPurchasePaketPemulaHemat, alreadyMaxFullEnergy));
    return FinishFrame(fbb, NM::MessageTag::UserShopData);
}

std::vector<Frame> FetchShopData(StorageContext& ctx, int64_t playerId) {
    Counters counters = ctx.GameRules().GameData(playerId);
    return {UserShopDataFrame(HasStarterPack(ctx, playerId), HasFullMaxEnergy(counters))};
}

namespace {
constexpr CommandDecl kCommands[] = {
    {"fetch-shop-data", [](StorageContext& ctx, const Connection& c,
                           const nlohmann::json&) { return FetchShopData(ctx, c.playerId); }},
};
}  // namespace

NARVO_DEFINE_FEATURE(shop) = {.name = "shop", .commands = kCommands};

}  // namespace narvo::server
