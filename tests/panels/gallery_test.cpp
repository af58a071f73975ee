#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/sprite_gallery.h"

namespace Trelvani {
namespace {

template <typename Gallery>
Gallery MakeGallery() {
    Gallery g;
    g._defaultItem = {"default", "item_default"};
    g._spriteItems = {
        {"Coin", "item_coin_capital"},  // stored with a capital: can never match
        {"big_coin", "item_big_coin"}, {"coin", "item_coin"},
        {"shield", "item_shield"},     {"hammer_gold", "item_hammer_gold"},
    };
    return g;
}

struct LookupCase {
    std::optional<std::string> name;
    bool exactName;
    std::string expected;
};

template <typename Gallery>
void CheckLookups() {
    const Gallery g = MakeGallery<Gallery>();
    const LookupCase cases[] = {
        // Partial names: the first entry containing the lowered name, anywhere in it.
        {"COIN", false, "item_big_coin"},
        {"Coin", false, "item_big_coin"},
        {"Ham", false, "item_hammer_gold"},
        {"GOLD", false, "item_hammer_gold"},
        {"ShIeLd", false, "item_shield"},
        {"", false, "item_coin_capital"},  // the empty text is part of every name
        // Exact names compare the lowered name with the stored one.
        {"COIN", true, "item_coin"},
        {"hammer", true, "item_default"},
        {"Big_Coin", true, "item_big_coin"},
        // Nothing matches, or no name at all: the default picture.
        {"diamond", false, "item_default"},
        {"diamond", true, "item_default"},
        {std::nullopt, false, "item_default"},
        {std::nullopt, true, "item_default"},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> name;
        if (c.name) name = *c.name;
        EXPECT_EQ(g.FindImage(name, c.exactName), c.expected)
            << (c.name ? *c.name : "<absent>") << " exact=" << c.exactName;
    }
}

TEST(SpriteGallery, LookupRulesOfBothGalleries) {
    CheckLookups<SpritesGallerySO>();
    CheckLookups<ChampHeroGallerySO>();
}

TEST(SpriteGallery, CapitalsInAStoredNameNeverMatch) {
    SpritesGallerySO g;
    g._defaultItem = {"", "fallback"};
    g._spriteItems = {{"HeroRed", "hero_red"}};
    for (const char* name : {"HeroRed", "herored", "HERORED", "Red", "Hero"}) {
        EXPECT_EQ(g.FindImage(std::string_view(name), false), "fallback") << name;
        EXPECT_EQ(g.FindImage(std::string_view(name), true), "fallback") << name;
    }
    EXPECT_EQ(g.FindImage(std::string_view("ero"), false), "hero_red");  // all lower case: found
}

TEST(SpriteGallery, EmptyGalleryGivesTheDefault) {
    ChampHeroGallerySO g;
    g._defaultItem = {"none", "hero_unknown"};
    EXPECT_EQ(g.FindImage(std::string_view("warrior"), false), "hero_unknown");
    EXPECT_EQ(g.FindImage(std::string_view("warrior"), true), "hero_unknown");
    EXPECT_EQ(g.FindImage(std::string_view(""), false), "hero_unknown");
    EXPECT_EQ(g.FindImage(std::nullopt, false), "hero_unknown");
}

}  // namespace
}  // namespace Trelvani
