#include "services/store/local_store_service.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/base/private_file.h"
#include "engine/base/wall_clock.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/gfx/button.h"
#include "engine/gfx/text.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::Purchasing {

using nlohmann::json;

namespace {

constexpr char kFileKeyContext[] = "narvo local store pending purchases";

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string Base64(const unsigned char* data, std::size_t size) {
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string out(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, variant);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

}  // namespace

void LocalStoreView::Finish(bool confirmed) {
    if (_finished) return;
    _finished = true;
    node()->Destroy();
    if (auto fn = std::move(onFinished)) fn(confirmed);
}

LocalStoreService::LocalStoreService(std::string pendingPath)
    : pendingPath_(std::move(pendingPath)) {
    if (pendingPath_.empty()) pendingPath_ = engine::platform::DataDir() + "/store_pending.bin";
}

bool LocalStoreService::UseKey(const std::string& hexSeed) {
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::size_t length = 0;
    if (sodium_init() < 0) return false;
    if (hexSeed.size() != crypto_sign_SEEDBYTES * 2 ||
        sodium_hex2bin(seed, sizeof seed, hexSeed.data(), hexSeed.size(), nullptr, &length,
                       nullptr) != 0 ||
        length != sizeof seed) {
        return false;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_seed_keypair(publicKey, signingKey_.data(), seed);
    crypto_generichash(fileKey_.data(), fileKey_.size(),
                       reinterpret_cast<const unsigned char*>(kFileKeyContext),
                       sizeof kFileKeyContext - 1, seed, sizeof seed);
    sodium_memzero(seed, sizeof seed);
    return true;
}

void LocalStoreService::LoadPending() {
    pending_.clear();
    std::ifstream in(pendingPath_, std::ios::binary);
    if (!in) return;
    std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t header = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    std::string text;
    bool ok = sealed.size() >= header;
    if (ok) {
        text.resize(sealed.size() - header);
        const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
        ok = crypto_secretbox_open_easy(
                 reinterpret_cast<unsigned char*>(text.data()), bytes + crypto_secretbox_NONCEBYTES,
                 sealed.size() - crypto_secretbox_NONCEBYTES, bytes, fileKey_.data()) == 0;
    }
    json list = ok ? json::parse(text, nullptr, false) : json();
    sodium_memzero(text.data(), text.size());
    if (!list.is_array()) {
        // Kept aside rather than overwritten: a purchase in it may still be owed to the player.
        const std::string aside = pendingPath_ + ".unreadable";
        std::rename(pendingPath_.c_str(), aside.c_str());
        engine::log::Warning("Local store: the pending purchases could not be read; kept as {}",
                             aside);
        return;
    }
    for (const json& entry : list) {
        if (!entry.is_object()) continue;
        Pending p;
        p.productId = entry.value("productId", "");
        p.transactionID = entry.value("transactionID", "");
        p.receipt = entry.value("receipt", "");
        if (!p.productId.empty() && !p.transactionID.empty()) pending_.push_back(std::move(p));
    }
}

bool LocalStoreService::SavePending() {
    json list = json::array();
    for (const Pending& p : pending_) {
        list.push_back({{"productId", p.productId},
                        {"transactionID", p.transactionID},
                        {"receipt", p.receipt}});
    }
    std::string text = list.dump();
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(text.data()), text.size(), out,
                          fileKey_.data());
    sodium_memzero(text.data(), text.size());
    if (!engine::WritePrivateFile(pendingPath_, sealed)) {
        engine::log::Error("Local store: the pending purchases could not be written to {}",
                           pendingPath_);
        return false;
    }
    return true;
}

void LocalStoreService::Initialize(IStoreListener* listener, const ConfigurationBuilder& builder) {
    initializing_.Cancel();
    listener_ = listener;
    products_ = builder.products;
    hasKey_ = UseKey(builder.developmentSigningKey);
    engine::log::Info("Local store: initializing with {} products", products_.size());
    initializing_ = engine::Delay(kLocalStoreInitializeMs, [this] {
        IStoreListener* target = listener_;
        if (!target) return;
        if (!hasKey_) {
            target->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable,
                                       "the local store has no development signing key");
            return;
        }
        if (products_.empty()) {
            target->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable,
                                       "no products are configured");
            return;
        }
        if (!pendingLoaded_) {
            LoadPending();
            pendingLoaded_ = true;
        }
        target->OnInitialized(this, this);
        // Purchases completed before (in an earlier run, or before a scene change) go to the
        // listener again; a copy, since an answer Complete changes the list.
        const std::vector<Pending> owed = pending_;
        for (const Pending& p : owed) {
            if (listener_ != target) return;
            Deliver(p);
        }
    });
}

void LocalStoreService::Forget(const IStoreListener* listener) {
    if (listener_ != listener) return;
    listener_ = nullptr;
    initializing_.Cancel();
    if (auto* sheet = sheet_.get()) {
        sheet->onFinished = nullptr;
        sheet->node()->Destroy();
    }
}

Product* LocalStoreService::WithID(const std::string& productId) {
    for (Product& product : products_) {
        if (product.definition.id == productId) return &product;
    }
    return nullptr;
}

void LocalStoreService::Fail(const std::string& productId, PurchaseFailureReason reason,
                             const std::string& message) {
    if (!listener_) return;
    Product fallback;
    fallback.definition.id = productId;
    const Product* product = WithID(productId);
    listener_->OnPurchaseFailed(product ? *product : fallback,
                                PurchaseFailureDescription{productId, reason, message});
}

void LocalStoreService::InitiatePurchase(const std::string& productId) {
    if (!listener_ || !pendingLoaded_) {
        Fail(productId, PurchaseFailureReason::PurchasingUnavailable,
             "the store is not initialized");
        return;
    }
    Product* product = WithID(productId);
    if (!product) {
        Fail(productId, PurchaseFailureReason::ProductUnavailable, "unknown product");
        return;
    }
    bool owed = sheet_.get() != nullptr;
    for (const Pending& p : pending_) owed = owed || p.productId == productId;
    if (owed) {
        Fail(productId, PurchaseFailureReason::ExistingPurchasePending,
             "a purchase of this product is still in progress");
        return;
    }

    using namespace layout;
    engine::Node* root = &engine::SceneManager::ActiveSceneRoot();
    engine::Node* node = AddOverlay(root, Overlay::Loading, "LocalStoreView");
    Dim(node);
    auto* view = node->AddComponent<LocalStoreView>();
    engine::Node* window = AddWindow(node, 70, 400, 580, 480);
    AddText(Place(window, "Title", 0, 30, 580, 60), "Konfirmasi Pembelian", 38,
            engine::TextAnchor::MiddleCenter, palette::kGold, true);
    view->_titleText = AddText(Place(window, "ProductTitleText", 30, 120, 520, 100),
                               product->metadata.localizedTitle, 34,
                               engine::TextAnchor::MiddleCenter, palette::kCream, true);
    view->_priceText = AddText(Place(window, "PriceText", 30, 230, 520, 70),
                               product->metadata.localizedPriceString, 40,
                               engine::TextAnchor::MiddleCenter, palette::kGold, true);
    auto weak = engine::Weak<LocalStoreView>(view);
    view->_cancelPurchaseButton = AddClickButton(window, "CancelPurchase", 40, 340, 230, 100,
                                                 "game/button_red", "BATAL", 34, [weak] {
                                                     if (auto* v = weak.get()) v->Finish(false);
                                                 });
    view->_confirmPurchaseButton = AddClickButton(window, "ConfirmPurchase", 310, 340, 230, 100,
                                                  "game/button_gold", "BELI", 34, [weak] {
                                                      if (auto* v = weak.get()) v->Finish(true);
                                                  });
    view->onFinished = [this, productId](bool confirmed) { Finish(productId, confirmed); };
    sheet_ = view;
}

std::string LocalStoreService::MakeReceipt(const Product& product,
                                           std::string& transactionID) const {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         engine::WallClock::Now().time_since_epoch())
                         .count();
    transactionID = RandomHex(32);
    std::string digits = RandomHex(8);
    for (char& c : digits) c = static_cast<char>('0' + (static_cast<unsigned char>(c) % 10));
    json data = json::object();
    data["orderId"] = "GPA." + digits.substr(0, 4) + "-" + digits.substr(4, 4) + "-" +
                      digits.substr(8, 4) + "-" + digits.substr(12, 4);
    data["packageName"] = kLocalStorePackageName;
    data["productId"] = product.definition.id;
    data["purchaseTime"] = now;
    data["purchaseState"] = 0;
    data["purchaseToken"] = transactionID;
    data["developerPayload"] = "";
    data["autoRenewing"] = product.definition.type == ProductType::Subscription;
    data["acknowledged"] = false;
    const std::string purchaseData = data.dump();
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr,
                         reinterpret_cast<const unsigned char*>(purchaseData.data()),
                         purchaseData.size(), signingKey_.data());
    json payload = {{"json", purchaseData}, {"signature", Base64(signature, sizeof signature)}};
    json receipt = {
        {"Store", "GooglePlay"}, {"TransactionID", transactionID}, {"Payload", payload.dump()}};
    return receipt.dump();
}

void LocalStoreService::Finish(const std::string& productId, bool confirmed) {
    if (!listener_) return;
    Product* product = WithID(productId);
    if (!product) return;
    if (!confirmed) {
        engine::log::Info("Local store: purchase of {} cancelled", productId);
        Fail(productId, PurchaseFailureReason::UserCancelled, "the player cancelled the purchase");
        return;
    }
    Pending p;
    p.productId = productId;
    p.receipt = MakeReceipt(*product, p.transactionID);
    pending_.push_back(p);
    if (!SavePending()) {
        // Not kept means not sold: the player is not charged for a purchase that could be lost.
        pending_.pop_back();
        Fail(productId, PurchaseFailureReason::PurchasingUnavailable,
             "the purchase could not be stored");
        return;
    }
    engine::log::Info("Local store: purchase of {} completed", productId);
    Deliver(p);
}

void LocalStoreService::Deliver(const Pending& pending) {
    Product* product = WithID(pending.productId);
    if (!product || !listener_) return;
    product->hasReceipt = true;
    product->receipt = pending.receipt;
    product->transactionID = pending.transactionID;
    PurchaseProcessingResult result = listener_->ProcessPurchase(PurchaseEventArgs{product});
    if (result == PurchaseProcessingResult::Complete) ConfirmPendingPurchase(*product);
}

void LocalStoreService::ConfirmPendingPurchase(const Product& product) {
    const std::string transactionID = product.transactionID;
    const auto before = pending_.size();
    std::erase_if(pending_, [&](const Pending& p) { return p.transactionID == transactionID; });
    if (pending_.size() != before) SavePending();
    if (Product* own = WithID(product.definition.id); own && own->transactionID == transactionID) {
        own->hasReceipt = false;
        own->receipt.clear();
        own->transactionID.clear();
    }
}

}  // namespace Trelvani::Purchasing
