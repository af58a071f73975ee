// The shop in the game scene: the cards built once the store is connected, the load action that
// scrolls to a card, the max-energy rule, the starter-pack icon, and a purchase asked for before
// the store could connect.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/scroll_rect.h"
#include "engine/widgets.h"
#include "features/notifications/general_popup_manager.h"
#include "features/shop/shop_manager.h"
#include "features/shop/shop_view.h"
#include "machine/gameplay_manager.h"
#include "scenes/game_assets.h"
#include "services/store/local_store_service.h"
#include "tests/machine/game_world.h"

namespace {

using narvo::test::GameWorld;
using Trelvani::ShopManager;
using Trelvani::ShopView;

constexpr const char* kKey = "28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3";
constexpr const char* kCards = "ShopManager/ShopView/PanelContainer/Window/ShopItemList";

std::vector<uint8_t> ShopDataFrame(bool starterPackBought, bool maxEnergyFull) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateUserShopData(b, starterPackBought, maxEnergyFull));
    return narvo::test::Frame(NetworkMessage::MessageTag::UserShopData, b);
}

// A fresh local store for each world, with its own pending file, and the deployment key set
// (or not) before the scene is built.
struct Store {
    // The key and the store service are global, so a Store has to be made before the GameWorld
    // that reads them. Removing the pending file keeps purchases of an earlier run out of this
    // one; it does not matter if the file is absent.
    explicit Store(const std::string& key) {
        Trelvani::Assets().mainConfig.localStoreSigningKey = key;
        const std::string path = ::testing::TempDir() + "narvo-shop-test-pending.bin";
        std::remove(path.c_str());
        Trelvani::Purchasing::InstallStoreService(
            std::make_unique<Trelvani::Purchasing::LocalStoreService>(path));
    }
    // The assets outlive a single test, so the key is cleared for the next one. Each test declares
    // its Store before its world, so the world is destroyed first, while the key is still set.
    ~Store() { Trelvani::Assets().mainConfig.localStoreSigningKey.clear(); }
};

// Returns null when the product has no card, which the tests use to prove that a product is not
// listed. A hidden card is still found, as only its active flag changes.
engine::Node* Card(GameWorld& w, const std::string& productId) {
    return w.Find(std::string(kCards) + "/Viewport/Content/ShopItemView#" + productId);
}

TEST(Shop, LoadActionScrollsToItsCardOnceTheCardsExist) {
    Store store(kKey);
    // Load actions are read while the world starts, so this one must be queued before the world is
    // made.
    Trelvani::GameplayManager::LoadActions = {{"open_shop", "vip_member"}};
    GameWorld w;
    auto* view = w.Root().GetComponentInChildren<ShopView>(true);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->node()->ActiveSelf()) << "the load action opens the panel at once";
    EXPECT_EQ(view->SnapTarget(), "vip_member") << "no cards yet: the target waits";
    // One request in total: opening the panel from the load action does not lead to a second
    // fetch.
    EXPECT_EQ(w.CountCommand("fetch-shop-data"), 1);

    w.Deliver(ShopDataFrame(false, false));
    // Cards do not have to exist as soon as the frame is delivered, so the test steps until the
    // first ones appear.
    ASSERT_TRUE(w.StepUntil([&] { return view->ItemCount() > 0; }));
    // The waiting target is used up once the scroll has been made, so it cannot pull the list back
    // later.
    EXPECT_EQ(view->SnapTarget(), "");
    auto* scroll = w.Find(kCards)->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    // Without this check the comparison with the maximum below would also pass for a list too
    // short to scroll, where both offsets are 0.
    EXPECT_GT(scroll->Offset(), 0.f) << "the last card is scrolled into view";
    EXPECT_FLOAT_EQ(scroll->Offset(), scroll->MaxOffset());

    // Listed products only, in catalogue order; hammer packs and the starter pack have no card.
    for (const char* hidden : {"palu_5", "palu_20", "paket_pemula_20k"})
        EXPECT_EQ(Card(w, hidden), nullptr) << hidden;
    engine::Node* card = Card(w, "koin_60k");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Find("BuyButton/PriceText")->GetComponent<engine::Text>()->text, "Rp 20.000");
    EXPECT_TRUE(card->Find("LabelTag")->ActiveSelf());
    EXPECT_EQ(card->Find("LabelTag/LabelText")->GetComponent<engine::Text>()->text, "TERLARIS");
    EXPECT_FALSE(Card(w, "koin_25k")->Find("LabelTag")->ActiveSelf()) << "no label, no tag";
    EXPECT_EQ(view->ItemCount(), 7u);
}

TEST(Shop, MaxEnergyCardsHideAndTheStarterPackIconFollowsTheFlags) {
    Store store(kKey);
    GameWorld w;
    auto* manager = w.Root().GetComponentInChildren<ShopManager>(true);
    auto* view = w.Root().GetComponentInChildren<ShopView>(true);
    engine::Node* icon = w.Find("Deck/PaketPemulaHematIconButton");
    ASSERT_TRUE(manager && view && icon);

    // The flags are starter pack bought, then max energy full. Here the pack is still on offer and
    // energy is full, so the icon shows and the energy card is built hidden.
    w.Deliver(ShopDataFrame(false, true));
    EXPECT_TRUE(icon->ActiveSelf());
    ASSERT_TRUE(w.StepUntil([&] { return view->ItemCount() > 0; }));
    EXPECT_FALSE(Card(w, "max_energy_100")->ActiveSelf()) << "hidden at build time";

    w.Deliver(ShopDataFrame(true, false));
    // The extra steps leave room for a second build to happen, so that the count of 7 below means
    // something.
    w.Step(30);
    EXPECT_FALSE(icon->ActiveSelf()) << "a bought pack hides its icon";
    // Hiding is one-way: the flag went from true to false, yet the card stays hidden. The icon, in
    // contrast, follows its flag in both directions.
    EXPECT_FALSE(Card(w, "max_energy_100")->ActiveSelf()) << "a later false flag shows nothing";
    EXPECT_EQ(view->ItemCount(), 7u) << "the cards are built once";
    w.Deliver(ShopDataFrame(false, false));
    EXPECT_TRUE(icon->ActiveSelf()) << "and shows again when reported as not bought";
}

TEST(Shop, PurchaseBeforeTheStoreIsReadyStartsOnceItIs) {
    // The two cases differ only in the signing key. One must end with the purchase sheet and the
    // other with the popup, and neither with both.
    struct Case {
        const char* key;
        bool sheetShown;
        bool popupShown;
    } cases[] = {{kKey, true, false}, {"", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Store and world are made anew in each pass, so the second case starts without the first
        // one's connection or open sheet.
        Store store(c.key);
        GameWorld w;
        auto* manager = w.Root().GetComponentInChildren<ShopManager>(true);
        ASSERT_NE(manager, nullptr);
        // The VIP button exists before any shop data has arrived.
        manager->StartPurchaseItem("vip_member");
        // The request does not fail or move the state on while the store is still initializing; it
        // is held until the outcome is known.
        EXPECT_EQ(manager->CurrentState(), ShopManager::State::Initializing);
        w.Wait(1);
        EXPECT_EQ(w.Find("LocalStoreView") != nullptr, c.sheetShown);
        // The sheet is looked into only where it is expected, since Find gives null in the other
        // case.
        if (c.sheetShown) {
            EXPECT_EQ(w.Find("LocalStoreView")
                          ->Find("Window/PriceText")
                          ->GetComponent<engine::Text>()
                          ->text,
                      "Rp 49.000");
        }
        engine::Node* popup = w.Find("GeneralPopupManager/Panel");
        ASSERT_NE(popup, nullptr);
        // The panel node exists in both cases, so its active flag, and not its presence, tells
        // whether the popup was shown.
        EXPECT_EQ(popup->ActiveSelf(), c.popupShown);
        if (c.popupShown) {
            EXPECT_EQ(w.Root()
                          .GetComponentInChildren<Trelvani::GeneralPopupManager>(true)
                          ->_text.get()
                          ->text,
                      Trelvani::kStoreNotReady);
        }
    }
}

}  // namespace
