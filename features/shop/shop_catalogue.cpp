/*
 * Holds the two fixed tables behind the shop: what is sold, and which sprite stands for each icon
 * name. A product row names its picture only by icon name, and the gallery below turns that name
 * into a sprite path, so a new icon name needs an entry in both tables. ShopFeature::Build copies
 * the products into the ShopManager, which registers them with the store; the card builder points
 * each card at the gallery.
 */
#include "features/shop/shop_catalogue.h"

#include "ui/int_extensions.h"

namespace Trelvani {

using Purchasing::ProductType;

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Rows are filled by position in the field order of IAPProduct, so a field added in the
// middle of that struct shifts the values here.
const std::vector<IAPProduct>& ShopCatalogue() {
    // clang-format off
    static const std::vector<IAPProduct> products{
        // id                  price   name                     kind                       skip   icon          detail                                              label
        {"koin_25k",           10000,  "Kantong Koin",          ProductType::Consumable,   false, "coin",       "25.000 koin untuk terus memutar mesin",            ""},
        {"koin_60k",           20000,  "Peti Koin",             ProductType::Consumable,   false, "coinbag",    "60.000 koin, modal bajak kapal lawan",              "TERLARIS"},
        {"koin_200k",          50000,  "Harta Karun",           ProductType::Consumable,   false, "treasure",   "200.000 koin untuk kapten sejati",                  "HEMAT"},
        {"energi_50",          10000,  "Botol Energi",          ProductType::Consumable,   false, "energy",     "Tambah 50 energi sekarang juga",                    ""},
        {"energi_150",         25000,  "Tong Energi",           ProductType::Consumable,   false, "energy",     "Tambah 150 energi, putar tanpa henti",              "HEMAT"},
        {"max_energy_100",     30000,  "Energi Maksimal 100",   ProductType::NonConsumable, false, "energy_max", "Energi maksimal naik menjadi 100 selamanya",       ""},
        {"palu_5",             12000,  "5 Palu",                ProductType::Consumable,   true,  "hammer",     "5 palu untuk membuka pot ajaib",                    ""},
        {"palu_20",            39000,  "20 Palu",               ProductType::Consumable,   false, "hammer",     "20 palu untuk membuka pot ajaib",                   "HEMAT"},
        {"paket_pemula_20k",   20000,  "Paket Pemula Hemat",    ProductType::NonConsumable, true, "treasure",   "100.000 koin, 100 energi dan 3 palu. Sekali beli!", "HEMAT"},
        {"vip_member",         49000,  "VIP Bajak Laut",        ProductType::Consumable,   false, "vip",        "30 hari VIP: hadiah bajak lebih besar",             ""},
    };
    // clang-format on
    return products;
}

const SpritesGallerySO& ShopSpritesGallery() {
    static const SpritesGallerySO gallery = [] {
        SpritesGallerySO g;
        g._defaultItem = {"coin", "game/coin"};
        // Order matters because of that first-match rule. "energy" is also contained in
        // "energy_max", so the plain name has to come first: a search for "energy" stops at its
        // own entry, while "energy_max" passes it and finds the later one. The same holds for
        // "coin" and "coinbag".
        g._spriteItems = {
            // A lookup finds the first entry whose name contains the icon name.
            {"coin", "game/coin"},
            {"coinbag", "game/coinbag"},
            {"treasure", "game/shop_chest"},
            {"energy", "game/energy"},
            {"energy_max", "game/energy_max"},
            {"hammer", "game/hammer"},
            {"vip", "game/vip_badge"},
        };
        return g;
    }();
    return gallery;
}

}  // namespace Trelvani
