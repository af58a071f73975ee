#pragma once
// The in-app purchase service as the game sees it. A listener initializes the store with a
// configuration of products; on success it receives the controller through which purchases are
// started and confirmed. Every purchase the store completes is handed to the listener's
// ProcessPurchase; a purchase answered Pending stays with the store (also across restarts) and is
// handed over again until the listener confirms it with ConfirmPendingPurchase. A phone build puts
// the platform's billing library behind this interface; the desktop build uses the local store
// (local_store_service.h). Every callback reaches the game on the main thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Trelvani::Purchasing {

enum class ProductType { Consumable, NonConsumable, Subscription };

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };

enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown
};

enum class PurchaseProcessingResult { Complete, Pending };

std::string_view Name(InitializationFailureReason reason);
std::string_view Name(PurchaseFailureReason reason);

// What the store shows of a product (its console data): the title and the price text.
struct ProductMetadata {
    std::string localizedTitle;
    std::string localizedPriceString;
};

struct ProductDefinition {
    std::string id;
    ProductType type = ProductType::Consumable;
};

class Product {
public:
    ProductDefinition definition;
    ProductMetadata metadata;
    // The receipt of the purchase in hand (a JSON text), while there is one.
    bool hasReceipt = false;
    std::string receipt;
    std::string transactionID;
};

struct PurchaseEventArgs {
    Product* purchasedProduct = nullptr;
};

struct PurchaseFailureDescription {
    std::string productId;
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
    std::string message;
};

class IStoreController {
public:
    virtual ~IStoreController() = default;
    // Starts a purchase of a configured product; the outcome reaches the listener.
    virtual void InitiatePurchase(const std::string& productId) = 0;
    // Ends a purchase that ProcessPurchase answered Pending.
    virtual void ConfirmPendingPurchase(const Product& product) = 0;
    // The configured product, or null.
    virtual Product* WithID(const std::string& productId) = 0;
};

// Store-specific extras; the game keeps the handle but needs none of them.
class IExtensionProvider {
public:
    virtual ~IExtensionProvider() = default;
};

class IStoreListener {
public:
    virtual ~IStoreListener() = default;
    virtual void OnInitialized(IStoreController* controller, IExtensionProvider* extensions) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason,
                                    const std::string& message) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& purchaseEvent) = 0;
    virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
    virtual void OnPurchaseFailed(const Product& product,
                                  const PurchaseFailureDescription& failureDescription) = 0;
};

// The standard purchasing module: the store of the platform the game runs on. The local store
// signs its receipts with a development key, a deployment setting.
class StandardPurchasingModule {
public:
    static StandardPurchasingModule& Instance();
    std::string developmentSigningKey;  // 64 hex digits (an Ed25519 seed); empty: none
};

class ConfigurationBuilder {
public:
    static ConfigurationBuilder Instance(const StandardPurchasingModule& module);
    ConfigurationBuilder& AddProduct(const std::string& id, ProductType type,
                                     ProductMetadata metadata = {});

    std::string developmentSigningKey;
    std::vector<Product> products;
};

// A listener must stay alive while the store may call it, or call Forget(listener) first.
class StoreService {
public:
    virtual ~StoreService() = default;
    virtual void Initialize(IStoreListener* listener, const ConfigurationBuilder& builder) = 0;
    virtual void Forget(const IStoreListener* listener) = 0;
};

// The service in use: the one installed at start-up, else the local store.
StoreService& Purchases();
void InstallStoreService(std::unique_ptr<StoreService> service);

}  // namespace Trelvani::Purchasing
