// The shop in the game scene: the cards built once the store is connected, the load action that
// scrolls to a card, the max-energy rule, the starter-pack icon, and a purchase asked for before
// the store could connect.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/gfx/scroll_rect.h"
#include "engine/gfx/widgets.h"
#include "features/shop/shop_manager.h"
#include "features/shop/shop_view.h"
#include "features/vip/vip_manager.h"
#include "machine/gameplay_manager.h"
#include "scene_services/general_popup_manager.h"
#include "scenes/game_assets.h"
#include "services/store/local_store_service.h"
#include "tests/support/game_world.h"

namespace {

using narvo::test::GameWorld;
using Trelvani::ShopManager;
using Trelvani::ShopView;

constexpr const char* kKey = "28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3";
constexpr const char* kCards = "ShopManager/ShopView/PanelContainer/Window/ShopItemList";

// The first flag drives the starter-pack icon and the second the max-energy card; calls below pass
// them by position, so keep this order.
std::vector<uint8_t> ShopDataFrame(bool starterPackBought, bool maxEnergyFull) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateUserShopData(b, starterPackBought, maxEnergyFull));
    return narvo::test::Frame(NetworkMessage::MessageTag::UserShopData, b);
}

// A fresh local store for each world, with its own pending file, and the deployment key set
// (or not) before the scene is built.
struct Store {
    // Sets the key first and installs the store second; tests then build the world last. Declare
    // the Store before the GameWorld, so that it is destroyed after it and the key stays in the
    // shared config for as long as the world runs.
    explicit Store(const std::string& key) {
        Trelvani::Assets().mainConfig.otherKeys["localStoreSigningKey"] = key;
        // The running test's name is part of the path, so tests do not share a pending file.
        const std::string path = ::testing::TempDir() + "narvo-shop-test-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".bin";
        // Clears what an earlier run left, and also what the previous round left when one test
        // builds a Store several times under the same name.
        std::remove(path.c_str());
        Trelvani::Purchasing::InstallStoreService(
            std::make_unique<Trelvani::Purchasing::LocalStoreService>(path));
    }
    // The config is shared by the whole process, so the key is taken out again for the tests that
    // follow.
    ~Store() { Trelvani::Assets().mainConfig.otherKeys.erase("localStoreSigningKey"); }
};

// Gives null when the product has no card. A hidden card is still found, so tests can tell "left
// out" from "built but inactive".
engine::Node* Card(GameWorld& w, const std::string& productId) {
    return w.Find(std::string(kCards) + "/Viewport/Content/ShopItemView#" + productId);
}

TEST(Shop, LoadActionScrollsToItsCardOnceTheCardsExist) {
    Store store(kKey);
    // Set before the world is built, because the scene acts on it while starting: the panel is
    // expected to be open without a single step.
    Trelvani::GameplayManager::LoadActions = {{"open_shop", "vip_member"}};
    GameWorld w;
    auto* view = w.Root().GetComponentInChildren<ShopView>(true);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->node()->ActiveSelf()) << "the load action opens the panel at once";
    EXPECT_EQ(view->SnapTarget(), "vip_member") << "no cards yet: the target waits";
    EXPECT_EQ(w.CountCommand("fetch-shop-data"), 1);

    w.Deliver(ShopDataFrame(false, false));
    // Cards need both the shop data and a connected store, so they may come some steps after the
    // frame and are waited for.
    ASSERT_TRUE(w.StepUntil([&] { return view->ItemCount() > 0; }));
    // The target is emptied once it has been used, so one load action scrolls the list only once.
    EXPECT_EQ(view->SnapTarget(), "");
    auto* scroll = w.Find(kCards)->GetComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    // Checked apart from the comparison below: if the cards did not fill the window, both offsets
    // could be 0 and that comparison alone would prove nothing.
    EXPECT_GT(scroll->Offset(), 0.f) << "the last card is scrolled into view";
    EXPECT_FLOAT_EQ(scroll->Offset(), scroll->MaxOffset());

    // Listed products only, in catalogue order; hammer packs and the starter pack have no card.
    for (const char* hidden : {"palu_5", "palu_20", "paket_pemula_20k"})
        EXPECT_EQ(Card(w, hidden), nullptr) << hidden;
    engine::Node* card = Card(w, "koin_60k");
    ASSERT_NE(card, nullptr);
    // The price is shown with a dot between the thousands.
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

    // Pack not bought, energy full. The icon is checked right after delivery, while the cards
    // still have to be waited for.
    w.Deliver(ShopDataFrame(false, true));
    EXPECT_TRUE(icon->ActiveSelf());
    ASSERT_TRUE(w.StepUntil([&] { return view->ItemCount() > 0; }));
    // The card is found but inactive: a product that is bought for good is built and hidden, so it
    // still counts among the 7 items.
    EXPECT_FALSE(Card(w, "max_energy_100")->ActiveSelf()) << "hidden at build time";

    // Both flags flip. The icon follows its flag in both directions, but the energy card, once
    // hidden, stays hidden when the flag goes back to false.
    w.Deliver(ShopDataFrame(true, false));
    // Leaves time for a second build of the cards, which would show as a changed item count or a
    // visible energy card.
    w.Step(30);
    EXPECT_FALSE(icon->ActiveSelf()) << "a bought pack hides its icon";
    EXPECT_FALSE(Card(w, "max_energy_100")->ActiveSelf()) << "a later false flag shows nothing";
    EXPECT_EQ(view->ItemCount(), 7u) << "the cards are built once";
    w.Deliver(ShopDataFrame(false, false));
    EXPECT_TRUE(icon->ActiveSelf()) << "and shows again when reported as not bought";
}

// What the back end reports as bought for good leaves the open shop at once and is refused
// before the store's sheet, with the back end's own reason; the rest still reaches the sheet.
TEST(Shop, WhatWasBoughtForGoodIsNotOfferedAgain) {
    Store store(kKey);
    GameWorld w;
    auto* manager = w.Root().GetComponentInChildren<ShopManager>(true);
    auto* view = w.Root().GetComponentInChildren<ShopView>(true);
    ASSERT_TRUE(manager && view);
    w.Deliver(ShopDataFrame(false, false));
    ASSERT_TRUE(w.StepUntil([&] { return view->ItemCount() > 0; }));
    EXPECT_TRUE(Card(w, "max_energy_100")->ActiveSelf());
    // Here the cards already exist when the flags arrive, unlike the test above where they were
    // built afterwards. The card must go without a step in between.
    w.Deliver(ShopDataFrame(true, true));
    EXPECT_FALSE(Card(w, "max_energy_100")->ActiveSelf()) << "hidden as the flag arrives";

    // The case that opens the sheet stands last: the loop closes the popup between cases but not
    // the sheet, so a refusal placed after it could find the sheet still active.
    struct Case {
        const char* productId;
        const char* popup;  // nullptr: the sheet shows
    } cases[] = {
        {"paket_pemula_20k", "Pembelian ditolak: paket pemula sudah pernah dibeli"},
        {"max_energy_100", "Pembelian ditolak: energi maksimal sudah penuh"},
        {"koin_25k", nullptr},
    };
    auto* popupManager = w.Root().GetComponentInChildren<Trelvani::GeneralPopupManager>(true);
    engine::Node* popup = w.Find("GeneralPopupManager/Panel");
    ASSERT_TRUE(popupManager && popup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productId);
        // Closed before each case, so an active popup below can only come from this purchase.
        popup->SetActive(false);
        // Starts the purchase by product id and not by a card, since the starter pack has no card
        // and the energy card is hidden by now. The refusal must therefore come from the manager
        // itself.
        manager->StartPurchaseItem(c.productId);
        w.Wait(1);
        engine::Node* sheet = w.Find("LocalStoreView");
        // A sheet that was not built and one that is inactive both count as not shown, so a null
        // node is a valid result for the refused products.
        EXPECT_EQ(sheet != nullptr && sheet->ActiveInHierarchy(), c.popup == nullptr);
        EXPECT_EQ(popup->ActiveSelf(), c.popup != nullptr);
        if (c.popup) {
            EXPECT_EQ(popupManager->_text.get()->text, c.popup);
        }
    }
}

TEST(Shop, PurchaseBeforeTheStoreIsReadyStartsOnceItIs) {
    // A purchase asked for while the store is still connecting is held and not dropped. It ends in
    // exactly one of two ways: the sheet opens once the store is ready, or the popup says that the
    // shop is not ready.
    struct Case {
        const char* key;
        bool sheetShown;
        bool popupShown;
    } cases[] = {{kKey, true, false}, {"", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Store and world are built anew for each case; the world goes first at the end of the
        // round, and then the key is erased.
        Store store(c.key);
        GameWorld w;
        auto* manager = w.Root().GetComponentInChildren<ShopManager>(true);
        ASSERT_NE(manager, nullptr);
        // The VIP button exists before any shop data has arrived.
        manager->StartPurchaseItem("vip_member");
        // Checked before any step, so the request is known to have come too early in both cases;
        // the outcome falls within the wait below.
        EXPECT_EQ(manager->CurrentState(), ShopManager::State::Initializing);
        w.Wait(1);
        EXPECT_EQ(w.Find("LocalStoreView") != nullptr, c.sheetShown);
        // Guards the lookup inside, which would dereference null in the case where no sheet is
        // built.
        if (c.sheetShown) {
            EXPECT_EQ(w.Find("LocalStoreView")
                          ->Find("Window/PriceText")
                          ->GetComponent<engine::Text>()
                          ->text,
                      "Rp 49.000");
        }
        engine::Node* popup = w.Find("GeneralPopupManager/Panel");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->ActiveSelf(), c.popupShown);
        if (c.popupShown) {
            EXPECT_EQ(w.Root()
                          .GetComponentInChildren<Trelvani::GeneralPopupManager>(true)
                          ->_text.get()
                          ->text,
                      "Toko belum siap, coba lagi");
        }
    }
}

std::vector<uint8_t> VipFrame(bool active, const char* expiredAt) {
    flatbuffers::FlatBufferBuilder b;
    // A null `expiredAt` becomes a zero offset, which leaves the field out of the table. A string
    // has to be created here, before the table that refers to it.
    auto text = expiredAt ? b.CreateString(expiredAt) : flatbuffers::Offset<flatbuffers::String>();
    b.Finish(NetworkMessage::CreateUserVIPMemberData(b, active, text));
    return narvo::test::Frame(NetworkMessage::MessageTag::UserVIPMemberData, b);
}

// The membership frames drive the icons and the expiry text, and the raid panel hears the last
// state: a successful raid of a member shows the VIP reward icon.
// Which validation answers finish a purchase: the back end's refusals of the purchase itself;
// never a success, and never an answer that may change (a session, a busy or failing server).
TEST(Shop, OnlyARefusalOfThePurchaseItselfIsFinal) {
    struct Case {
        bool success;
        const char* message;
        bool final;
    };
    // The message has to match as a whole and to the letter. The last two cases take a known
    // refusal and change only a capital letter or add a trailing space, and neither is final any
    // more. An unknown or empty message is not final either, so a purchase is not ended by an
    // answer nobody foresaw.
    const Case cases[] = {
        {false, "paket pemula sudah pernah dibeli", true},
        {false, "produk tidak dikenal", true},
        {false, "tanda tangan pembelian tidak valid", true},
        {false, "data pembelian tidak valid", true},
        {false, "data pembelian tidak cocok", true},
        {false, "token pembelian sudah dipakai", true},
        {false, "energi maksimal sudah penuh", true},
        {true, "pembelian berhasil", false},
        {true, "pembelian sudah diproses", false},
        {false, "sesi tidak valid, silakan login ulang", false},
        {false, "server sedang sibuk, coba lagi sebentar lagi", false},
        {false, "terjadi kesalahan pada server", false},
        {false, "penyimpanan server penuh, perubahan tidak disimpan. Coba lagi nanti.", false},
        {false, "permintaan tidak valid", false},
        {false, "", false},
        {false, "Paket pemula sudah pernah dibeli", false},
        {false, "paket pemula sudah pernah dibeli ", false},
    };
    for (const Case& c : cases) {
        // A new response for each case, so no field carries over from the one before.
        Trelvani::ValidateIapResponse response;
        response.success = c.success;
        response.message = c.message;
        EXPECT_EQ(Trelvani::IsFinalIapRefusal(response), c.final)
            << c.success << " \"" << c.message << "\"";
    }
}

TEST(Vip, FramesDriveTheIconsAndTheRaidPanelReadsTheMembership) {
    GameWorld w;
    // The scene asks for the membership by itself while starting, and only once.
    EXPECT_EQ(w.CountCommand("fetch-vip-membership"), 1);
    engine::Node* status = w.Find("Deck/VIPStatusButton");
    engine::Node* offer = w.Find("Deck/VIPPopupButton");
    engine::Node* expiry = w.Find("Deck/VipExpiredText");
    ASSERT_TRUE(status && offer && expiry);
    EXPECT_FALSE(w.hub->UserModel()->IsVIPActive()) << "off until the first frame";

    // The order matters: on, off, on again, so each frame changes the state after the first one.
    // The last case must be active, because the raid below needs a member. A missing text shows as
    // empty, and the "x" sent with an inactive membership is not checked, as its text node is
    // hidden.
    struct Case {
        bool active;
        const char* expiredAt;
        std::string shownText;
    } cases[] = {{true, nullptr, ""},
                 {false, "x", ""},
                 {true, "Berlaku sampai 2 Februari 2027", "Berlaku sampai 2 Februari 2027"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownText);
        // The checks follow without a step, so the frame has to take effect within Deliver.
        w.Deliver(VipFrame(c.active, c.expiredAt));
        EXPECT_EQ(status->ActiveSelf(), c.active);
        EXPECT_EQ(expiry->ActiveSelf(), c.active);
        // Offer and status buttons exclude each other: a member sees the status, others see the
        // offer.
        EXPECT_EQ(offer->ActiveSelf(), !c.active);
        if (c.active) {
            EXPECT_EQ(expiry->GetComponent<engine::Text>()->text, c.shownText);
        }
        EXPECT_EQ(w.hub->UserModel()->IsVIPActive(), c.active);
    }

    w.Deliver(narvo::test::SpinFrame({"steal", "steal", "steal"}, "steal", 500, 1,
                                     narvo::test::Raid{"siti", true, 1500}));
    // The spin has to end before the raid panel is looked at; the reward icon may then take
    // further steps, so it is waited for separately.
    w.StepUntil([&] { return !w.machine->IsSpinning(); });
    engine::Node* icon = w.Find("BajakView/Panel/BottomPanel/VipRewardIcon");
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(w.StepUntil([&] { return icon->ActiveSelf(); }));

    // The raid panel is closed and given a second to go before the deck button is tapped.
    w.Tap("BajakView/Panel/CloseButton");
    w.Wait(1);
    w.Tap("Deck/VIPStatusButton");
    EXPECT_TRUE(w.Find("VIPManager/VipStatusPanel")->ActiveSelf());
}

}  // namespace
