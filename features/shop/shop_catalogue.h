#pragma once
// The shop's products and the pictures of their cards: scene data, kept in one table
// (shop_catalogue.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "services/store/store_service.h"
#include "ui/sprite_gallery.h"

namespace Trelvani {

struct IAPProduct {
    std::string productId;
    std::int32_t productPrice = 0;  // rupiah
    std::string productName;
    Purchasing::ProductType productType = Purchasing::ProductType::Consumable;
    bool skipOnShopList = false;
    std::string iconName;
    std::string productDetail;
    std::string labelStr;
};

// Product ids the code itself names.
inline constexpr const char* kPaketPemulaProductId = "paket_pemula_20k";
inline constexpr const char* kVipProductId = "vip_member";

// The catalogue in card order.
const std::vector<IAPProduct>& ShopCatalogue();
// The shop's own sprite gallery (card pictures by icon name).
const SpritesGallerySO& ShopSpritesGallery();

}  // namespace Trelvani
