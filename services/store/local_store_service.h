#pragma once
// The desktop build's in-app purchase store. Initialization answers after a short delay of game
// time; it fails when the deployment has no development signing key. A purchase opens the
// confirmation sheet "LocalStoreView" over the active scene with the product's title and price:
// "ConfirmPurchaseButton" completes the purchase with a receipt of the Google Play shape (Store
// "GooglePlay", a Payload holding the purchase data "json" and its Ed25519 "signature"), and
// "CancelPurchaseButton" reports the failure UserCancelled. A completed purchase stays in the
// pending file of the data directory (mode 0600, sealed with a key derived from the signing key)
// until the game confirms it, and is handed to the listener again after each initialization, so
// a purchase is neither lost nor handed over as a new one when the game stops half-way.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/weak.h"
#include "services/store/store_service.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Trelvani::Purchasing {

inline constexpr int kLocalStoreInitializeMs = 300;
inline constexpr const char* kLocalStorePackageName = "id.narvo.slot";

class LocalStoreView : public engine::Component {
    NARVO_COMPONENT(LocalStoreView)
public:
    // Scene-set (by the store when it opens the sheet).
    engine::Weak<engine::Text> _titleText;
    engine::Weak<engine::Text> _priceText;
    engine::Weak<engine::Button> _confirmPurchaseButton;
    engine::Weak<engine::Button> _cancelPurchaseButton;
    // Called once, true for a confirmed purchase; the sheet's node is destroyed first.
    std::function<void(bool confirmed)> onFinished;

    void Finish(bool confirmed);

private:
    bool _finished = false;
};

class LocalStoreService final : public StoreService,
                                public IStoreController,
                                public IExtensionProvider {
public:
    // `pendingPath` empty: "<data dir>/store_pending.bin".
    explicit LocalStoreService(std::string pendingPath = {});

    void Initialize(IStoreListener* listener, const ConfigurationBuilder& builder) override;
    void Forget(const IStoreListener* listener) override;

    void InitiatePurchase(const std::string& productId) override;
    void ConfirmPendingPurchase(const Product& product) override;
    Product* WithID(const std::string& productId) override;

    // The purchases completed and not yet confirmed (product id and transaction id).
    struct Pending {
        std::string productId;
        std::string transactionID;
        std::string receipt;
    };
    const std::vector<Pending>& PendingPurchases() const { return pending_; }
    const std::string& PendingPath() const { return pendingPath_; }

private:
    bool UseKey(const std::string& hexSeed);
    void LoadPending();
    bool SavePending();
    void Finish(const std::string& productId, bool confirmed);
    void Fail(const std::string& productId, PurchaseFailureReason reason,
              const std::string& message);
    void Deliver(const Pending& pending);
    std::string MakeReceipt(const Product& product, std::string& transactionID) const;

    std::string pendingPath_;
    IStoreListener* listener_ = nullptr;
    std::vector<Product> products_;
    std::vector<Pending> pending_;
    bool pendingLoaded_ = false;
    bool hasKey_ = false;
    std::array<unsigned char, 64> signingKey_{};
    std::array<unsigned char, 32> fileKey_{};
    engine::DelayHandle initializing_;
    engine::Weak<LocalStoreView> sheet_;
};

}  // namespace Trelvani::Purchasing
