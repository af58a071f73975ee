#pragma once
// The shop's goods: what each store product credits, and the player's shop flags
// ("fetch-shop-data" -> UserShopData).
#include <cstdint>
#include <string_view>

#include "server/frames.h"
#include "server/storage_context.h"

namespace narvo::server {

inline constexpr std::string_view kStarterPackId = "paket_pemula_20k";
inline constexpr std::string_view kVipProductId = "vip_member";
// The maximum energy that the "max_energy" upgrade raises a player to.
inline constexpr int64_t kUpgradedMaxEnergy = 100;
inline constexpr int64_t kVipDays = 30;

struct ShopGoods {
    std::string_view productId;
    int64_t coin = 0;
    int64_t energy = 0;
    int64_t maxEnergy = 0;  // raises the maximum (and fills the energy) to this
    int64_t hammer = 0;
    int64_t vipDays = 0;
};

// The goods of a product, or null for an unknown one.
const ShopGoods* FindGoods(std::string_view productId);

bool HasStarterPack(StorageContext& ctx, int64_t playerId);
bool HasFullMaxEnergy(const Counters& counters);

Frame UserShopDataFrame(bool alreadyPurchasePaketPemulaHemat, bool alreadyMaxFullEnergy);
// "fetch-shop-data".
std::vector<Frame> FetchShopData(StorageContext& ctx, int64_t playerId);

}  // namespace narvo::server
