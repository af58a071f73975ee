#pragma once
// The shop's logic: the store connection (started once the back end has sent the player's shop
// flags), the purchase flow, and the shop's buttons. A store purchase is answered Pending while
// the back end validates its receipt ("/iap/validate") and confirmed to the store only after a
// successful validation; the store keeps it until then, also across restarts. The client never
// credits goods itself: after a validated purchase it asks for the game data, the VIP membership,
// the shop flags and (2 s later) the pending rewards.
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "features/shop/shop_catalogue.h"
#include "http/json_record.h"
#include "net/network_emitter.h"
#include "services/store/store_service.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace Trelvani {

class MainConfig;
class UserCredentialSO;
class ShopView;
class GeneralPopupManager;

inline constexpr const char* kStoreNotReady = "Toko belum siap, coba lagi";
// Shown, followed by the back end's reason, when a purchase is refused for good.
inline constexpr const char* kPurchaseRefused = "Pembelian ditolak: ";
// A validated purchase: its goods are on the account (the counters follow from the back end).
inline constexpr const char* kPurchaseCredited =
    "Pembelian berhasil! Barang sudah masuk ke akunmu.";
inline constexpr float kFetchRewardsDelaySeconds = 2.0f;

// The receipt classes (key names matched without regard to case).
struct PurchaseReceipt {
    std::string Store;
    std::string TransactionID;
    std::string Payload;
};
struct GooglePlayReceipt {
    std::string Json;
    std::string Signature;
};
struct GoogleInAppPurchaseData {
    bool AutoRenewing = false;
    std::string OrderId;
    std::string PackageName;
    std::string ProductId;
    std::string PurchaseTime;
    std::string PurchaseState;
    std::string DeveloperPayload;
    std::string PurchaseToken;
};

// The validation request: the store's purchase fields, plus the signed purchase data and its
// signature, which the back end checks.
struct ValidateIapBody {
    std::string store;
    std::string productId;
    std::string orderId;
    std::string purchaseToken;
    std::string purchaseData;
    std::string signature;
};
struct ValidateIapResponse {
    bool success = false;
    std::string message;
    std::string itemName;
};
NARVO_JSON_RECORD(PurchaseReceipt, Store, TransactionID, Payload)
NARVO_JSON_RECORD(GooglePlayReceipt, Json, Signature)
NARVO_JSON_RECORD(GoogleInAppPurchaseData, AutoRenewing, OrderId, PackageName, ProductId,
                  PurchaseTime, PurchaseState, DeveloperPayload, PurchaseToken)
NARVO_JSON_RECORD(ValidateIapBody, store, productId, orderId, purchaseToken, purchaseData,
                  signature)
NARVO_JSON_RECORD(ValidateIapResponse, success, message, itemName)

// True for a validation answer that no later try can turn into a success: the back end looked at
// the purchase itself and refused it (a receipt whose signature or data does not hold, a product
// it does not sell, a purchase token another purchase used, a starter pack or maximum energy the
// player already has). Such a purchase is finished and the player told. Every other answer that
// is not a success (no answer, a session the back end does not know, a server error or a full
// disk, an answer of another shape) may go through later, so the purchase stays with the store.
bool IsFinalIapRefusal(const ValidateIapResponse& response);

class ShopManager : public engine::Component, public Purchasing::IStoreListener {
    NARVO_COMPONENT(ShopManager)
public:
    enum class State { Default = 0, Initializing = 1, Initialized = 2 };

    // Scene-set.
    std::vector<IAPProduct> _iAPProducts;
    const MainConfig* _mainConfig = nullptr;
    UserCredentialSO* _userCredentialSO = nullptr;
    engine::Weak<ShopView> _shopView;
    engine::Weak<engine::Button> _shopButton;
    engine::Weak<engine::Button> _paketPemulaHematIconBtn;
    engine::Weak<engine::Button> _paketPemulaHematBtn;
    engine::Weak<engine::Node> _paketPemulaHematPanel;

    void Construct(const Networking::NetworkEmitter& networkEmitter,
                   GeneralPopupManager* generalPopupManager);
    void UpdateUserShopData(bool isAlreadyPurchasePaketPemulaHemat, bool isAlreadyFullMaxEnergy);
    void OpenShopPanel(const std::string& productId);
    void StartPurchaseItem(const std::string& productId);
    void HandleSideMenuClick(const std::string& menuName);
    void Initialize();

    bool IsAlreadyFullMaxenergy() const { return _isAlreadyFullMaxenergy; }
    State CurrentState() const { return _state; }
    const std::string& QueuedPurchase() const { return _queuedPurchase; }

    // Store callbacks.
    void OnInitialized(Purchasing::IStoreController* controller,
                       Purchasing::IExtensionProvider* extensions) override;
    void OnInitializeFailed(Purchasing::InitializationFailureReason reason) override;
    void OnInitializeFailed(Purchasing::InitializationFailureReason reason,
                            const std::string& message) override;
    Purchasing::PurchaseProcessingResult ProcessPurchase(
        const Purchasing::PurchaseEventArgs& purchaseEvent) override;
    void OnPurchaseFailed(const Purchasing::Product& product,
                          Purchasing::PurchaseFailureReason reason) override;
    void OnPurchaseFailed(
        const Purchasing::Product& product,
        const Purchasing::PurchaseFailureDescription& failureDescription) override;

    void OnDestroy() override;

private:
    void InitializeFailed(Purchasing::InitializationFailureReason reason);
    void OnValidated(const Purchasing::Product& product, const ValidateIapResponse& response);
    void Refused(const Purchasing::Product& product, const ValidateIapResponse& response);
    const IAPProduct* Find(const std::string& productId) const;

    State _state = State::Default;
    Purchasing::IStoreController* _controller = nullptr;
    Purchasing::IExtensionProvider* _extension = nullptr;
    bool _isAlreadyFullMaxenergy = false;
    bool _isAlreadyPurchasePaketPemulaHemat = false;
    Networking::NetworkEmitter _networkEmitter;
    engine::Weak<GeneralPopupManager> _generalPopupManager;
    // A purchase asked for before the store was ready; started once it is.
    std::string _queuedPurchase;
    engine::Subscription _sideMenu;
    engine::Subscription _purchaseRequests;
};

}  // namespace Trelvani
