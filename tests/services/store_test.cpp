// The local store: signed receipts of the Google Play shape, the confirmation sheet, purchases
// kept (sealed, private) until confirmed and handed over again by the next run's store, and a
// pending file that cannot be read kept aside.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "services/store/local_store_service.h"
#include "tests/support/game_world.h"

namespace {

using namespace Trelvani::Purchasing;

// The store signs with this seed, passed as developmentSigningKey, and the receipt check verifies
// with the public key below. The two must stay a pair: changing one alone breaks the signature
// check.
constexpr const char* kSeed = "28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3";
constexpr const char* kPublicKey =
    "3ef25dbd4840cf025daed7a72cb7fbdc5b0c95559f6cc5244953cef80ca9e618";

// Listener that records what the store calls, so tests can compare whole lists and catch an extra
// call as well as a missing one. `controller` stays null until initialization succeeds.
struct Recorder : IStoreListener {
    // Pending leaves a purchase with the store until ConfirmPendingPurchase; a test that wants it
    // settled on delivery sets Complete before buying.
    PurchaseProcessingResult answer = PurchaseProcessingResult::Pending;
    IStoreController* controller = nullptr;
    std::vector<std::string> failures;
    std::vector<Product> processed;
    std::string initFailure;

    void OnInitialized(IStoreController* c, IExtensionProvider*) override { controller = c; }
    void OnInitializeFailed(InitializationFailureReason reason) override {
        initFailure = std::string(Name(reason));
    }
    // Both overloads of each failure callback record the same text, so the expectations hold
    // whichever one the store calls.
    void OnInitializeFailed(InitializationFailureReason reason, const std::string&) override {
        initFailure = std::string(Name(reason));
    }
    PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& e) override {
        // Kept as a copy, so a product from one run can still be compared after that run's store
        // is gone.
        processed.push_back(*e.purchasedProduct);
        return answer;
    }
    void OnPurchaseFailed(const Product& p, PurchaseFailureReason reason) override {
        failures.push_back(p.definition.id + " " + std::string(Name(reason)));
    }
    void OnPurchaseFailed(const Product& p, const PurchaseFailureDescription& d) override {
        failures.push_back(p.definition.id + " " + std::string(Name(d.reason)));
    }
};

// One file per test: ctest runs the tests side by side.
std::string PendingPath() {
    // The running test's name is the varying part, so repeated calls within one test give the same
    // path. That is how a second StoreRun finds what the first one left.
    return ::testing::TempDir() + "narvo-store-test-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run of the game's store: a fresh service on the shared pending file, initialized.
std::unique_ptr<LocalStoreService> StoreRun(narvo::test::GameWorld& w, Recorder& listener,
                                            const std::string& key = kSeed) {
    auto store = std::make_unique<LocalStoreService>(PendingPath());
    ConfigurationBuilder builder;
    builder.developmentSigningKey = key;
    builder.AddProduct("koin_25k", ProductType::Consumable, {"Kantong Koin", "Rp 10.000"});
    store->Initialize(&listener, builder);
    // Milliseconds become seconds, with 0.1 s of margin, so that the listener has had its success
    // or failure callback by the time the store is returned.
    w.Wait(kLocalStoreInitializeMs / 1000.0 + 0.1);
    return store;
}

void Tap(narvo::test::GameWorld& w, const char* button) {
    // A failed ASSERT here returns from this helper only; the calling test carries on with its
    // next line.
    ASSERT_NE(w.Find(std::string("LocalStoreView/Window/") + button), nullptr) << button;
    w.Tap(std::string("LocalStoreView/Window/") + button);
}

TEST(LocalStore, ConfirmedPurchaseIsSignedKeptAndHandedOverUntilConfirmed) {
    // A file left by an earlier run could hand over an old purchase during initialization and
    // upset the counts below.
    std::remove(PendingPath().c_str());
    narvo::test::GameWorld w(false);
    Recorder first;
    auto store = StoreRun(w, first);
    ASSERT_NE(first.controller, nullptr);
    first.controller->InitiatePurchase("koin_25k");
    w.Step();
    Tap(w, "ConfirmPurchaseButton");
    ASSERT_EQ(first.processed.size(), 1u);
    // Copied for comparison with what the second run hands over.
    const Product bought = first.processed[0];
    ASSERT_TRUE(bought.hasReceipt);

    // The receipt: Store, TransactionID, and a Payload whose json carries a valid signature.
    auto receipt = nlohmann::json::parse(bought.receipt);
    EXPECT_EQ(receipt["Store"], "GooglePlay");
    // The receipt nests JSON as text: Payload is a string holding JSON, and its "json" member is
    // again a string. `data` keeps that inner text unparsed because the signature covers its exact
    // bytes; dumping `fields` again could change spacing or key order and fail the check.
    auto payload = nlohmann::json::parse(receipt["Payload"].get<std::string>());
    const std::string data = payload["json"];
    auto fields = nlohmann::json::parse(data);
    EXPECT_EQ(fields["productId"], "koin_25k");
    EXPECT_EQ(fields["purchaseToken"], bought.transactionID);
    EXPECT_EQ(receipt["TransactionID"], bought.transactionID);
    EXPECT_TRUE(fields["orderId"].get<std::string>().starts_with("GPA."));
    unsigned char pk[32], sig[64];
    // 64 hex digits fill the 32 key bytes. With null for the end pointer, the conversion fails
    // unless the whole text is consumed.
    ASSERT_EQ(sodium_hex2bin(pk, 32, kPublicKey, 64, nullptr, nullptr, nullptr), 0);
    const std::string sigText = payload["signature"];
    ASSERT_EQ(sodium_base642bin(sig, 64, sigText.data(), sigText.size(), nullptr, nullptr, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    EXPECT_EQ(crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(data.data()),
                                          data.size(), pk),
              0);

    // Kept privately and sealed.
    struct stat st {};
    ASSERT_EQ(stat(PendingPath().c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The transaction ID was in the receipt as plain text, so finding it in the file would mean
    // the purchase was written unsealed.
    EXPECT_EQ(ReadAll(PendingPath()).find(bought.transactionID), std::string::npos);
    // While it is pending the same product cannot be bought again.
    first.controller->InitiatePurchase("koin_25k");
    // The refusal is expected straight from InitiatePurchase, with no frame stepped in between.
    EXPECT_EQ(first.failures, std::vector<std::string>{"koin_25k ExistingPurchasePending"});
    // StoreRun builds and initializes the new store before the assignment destroys the old one, so
    // both exist for a while. The old store is told to forget its listener first.
    store->Forget(&first);

    // The next run hands the same purchase over again; once confirmed it is gone for good.
    Recorder second;
    store = StoreRun(w, second);
    // No purchase was started in this run; the one entry comes from initialization alone.
    ASSERT_EQ(second.processed.size(), 1u);
    EXPECT_EQ(second.processed[0].transactionID, bought.transactionID);
    // The receipt must come back unchanged, signature included, not merely describe the same
    // purchase.
    EXPECT_EQ(second.processed[0].receipt, bought.receipt);
    second.controller->ConfirmPendingPurchase(second.processed[0]);
    store->Forget(&second);
    Recorder third;
    store = StoreRun(w, third);
    EXPECT_TRUE(third.processed.empty());
    EXPECT_TRUE(store->PendingPurchases().empty());
}

TEST(LocalStore, CancelCompleteAndFailures) {
    std::remove(PendingPath().c_str());
    narvo::test::GameWorld w(false);
    Recorder listener;
    listener.answer = PurchaseProcessingResult::Complete;
    auto store = StoreRun(w, listener);
    listener.controller->InitiatePurchase("koin_25k");
    w.Step();
    Tap(w, "CancelPurchaseButton");
    EXPECT_TRUE(listener.processed.empty());
    // Cancelling is reported as a failure, and comparing the whole list shows that it is reported
    // once.
    EXPECT_EQ(listener.failures, std::vector<std::string>{"koin_25k UserCancelled"});
    listener.controller->InitiatePurchase("no_such_product");
    // An unknown product is refused at once, without a confirmation sheet to answer.
    EXPECT_EQ(listener.failures.back(), "no_such_product ProductUnavailable");

    // Answered Complete: nothing stays pending.
    listener.controller->InitiatePurchase("koin_25k");
    w.Step();
    Tap(w, "ConfirmPurchaseButton");
    EXPECT_EQ(listener.processed.size(), 1u);
    EXPECT_TRUE(store->PendingPurchases().empty());
    store->Forget(&listener);

    Recorder keyless;
    // With an empty signing key the store reports OnInitializeFailed instead of OnInitialized,
    // which is why `controller` is still null.
    store = StoreRun(w, keyless, "");
    EXPECT_EQ(keyless.initFailure, "PurchasingUnavailable");
    EXPECT_EQ(keyless.controller, nullptr);
}

TEST(LocalStore, UnreadablePendingFileIsKeptAside) {
    {
        // Truncation replaces anything an earlier run left, so the file holds just this text.
        std::ofstream out(PendingPath(), std::ios::binary | std::ios::trunc);
        out << "not a sealed file at all, but it may hold a purchase";
    }
    // Removing an old copy first means that the one read at the end was made by this run.
    std::remove((PendingPath() + ".unreadable").c_str());
    narvo::test::GameWorld w(false);
    Recorder listener;
    auto store = StoreRun(w, listener);
    ASSERT_NE(listener.controller, nullptr) << "the store still opens";
    EXPECT_TRUE(listener.processed.empty());
    EXPECT_EQ(ReadAll(PendingPath() + ".unreadable"),
              "not a sealed file at all, but it may hold a purchase");
    store->Forget(&listener);
}

}  // namespace
