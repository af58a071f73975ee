/*
 * Runs the shop from a button press to credited goods. The player's shop flags arrive first and
 * start the store connection; a purchase requested earlier waits in a single slot until the store
 * is ready. The store then hands each purchase to ProcessPurchase, which sends the receipt to the
 * back end and leaves the purchase pending. Only a validation success or a final refusal confirms
 * it to the store, and other outcomes leave it there for a later try. Callbacks that may come late
 * hold the manager weakly, while subscriptions and the store listener are released in OnDestroy.
 */
#include "features/shop/shop_manager.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/gfx/button.h"
#include "features/shop/shop_view.h"
#include "http/http_manager.h"
#include "net/client_commands.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/purchase_request.h"
#include "scene_services/sidemenu_manager.h"
#include "services/analytics/analytics_manager.h"
#include "shell/audio_manager.h"
#include "shell/main_config.h"
#include "shell/user_credential_so.h"
#include "ui/int_extensions.h"

namespace Trelvani {

namespace {

// The back end's answers to a purchase it will never credit (they name the purchase, not the
// moment: sending the same receipt again gets the same answer).
constexpr std::string_view kFinalRefusals[] = {
    "data pembelian tidak valid",          // the receipt's fields are missing or malformed
    "tanda tangan pembelian tidak valid",  // the store's signature does not hold
    "data pembelian tidak cocok",          // the signed data names another purchase
    "produk tidak dikenal",                // a product the back end does not sell
    "token pembelian sudah dipakai",       // the purchase token was used by another purchase
    "paket pemula sudah pernah dibeli",    // the starter pack is bought once per player
    "energi maksimal sudah penuh",         // the maximum energy is already at that level
};

// The emitter is taken by value, so the coroutine keeps its own copy across the wait; a reference
// could outlive the object it refers to.
engine::Routine FetchRewardsLaterIenum(Networking::NetworkEmitter emitter) {
    co_await engine::WaitSeconds{kFetchRewardsDelaySeconds};
    emitter.SendClientCommand(Networking::FetchUserRewardsCC{});
}

}  // namespace

// Compares the whole message, so a changed capital or an added word at the back end turns a final
// refusal into one that is tried again. "produk tidak dikenal" is final; "produk tidak dikenal."
// is not. A new final refusal has to be added to the table above.
bool IsFinalIapRefusal(const ValidateIapResponse& response) {
    if (response.success) return false;
    for (std::string_view refusal : kFinalRefusals)
        if (response.message == refusal) return true;
    return false;
}

// Needs the references set by BuildShop. The emitter and popup manager are stored first because
// the listeners and the routine below use them.
void ShopManager::Construct(const Networking::NetworkEmitter& networkEmitter,
                            GeneralPopupManager* generalPopupManager) {
    _networkEmitter = networkEmitter;
    _generalPopupManager = generalPopupManager;
    if (auto* view = _shopView.get()) view->Construct(this);
    if (auto* button = _shopButton.get())
        button->AddListener([this] {
            if (auto* view = _shopView.get()) view->OpenPanel();
        });
    if (auto* button = _paketPemulaHematIconBtn.get())
        button->AddListener([this] {
            if (auto* panel = _paketPemulaHematPanel.get()) panel->SetActive(true);
        });
    if (auto* button = _paketPemulaHematBtn.get())
        button->AddListener([this] { StartPurchaseItem(kPaketPemulaProductId); });
    // The handlers capture this, so the subscriptions are kept in members and end with the
    // manager.
    _sideMenu = SidemenuManager::OnChooseSideMenu.Subscribe(
        [this](const std::string& menuName) { HandleSideMenuClick(menuName); });
    _purchaseRequests = PurchaseRequest::OnRequested.Subscribe(
        [this](const std::string& productId) { StartPurchaseItem(productId); });
    // The flags are asked for only once the connection is authenticated. The answer comes back
    // through UpdateUserShopData, which opens the store connection.
    StartRoutine(Networking::WaitConnectionAuthedIenum(_networkEmitter, [this] {
        _networkEmitter.SendClientCommand(Networking::FetchUserShopData{});
    }));
}

// The events and the store both hold a plain pointer to this manager, so each must let go of it
// before it is destroyed.
void ShopManager::OnDestroy() {
    _sideMenu.Reset();
    _purchaseRequests.Reset();
    Purchasing::Purchases().Forget(this);
}

void ShopManager::HandleSideMenuClick(const std::string& menuName) {
    // The event is shared by other menu entries, for example "setting" from the gear button. The
    // name must equal the one registered in ShopFeature::Build.
    if (menuName != "shop") return;
    if (auto* view = _shopView.get()) view->OpenPanel();
}

void ShopManager::UpdateUserShopData(bool isAlreadyPurchasePaketPemulaHemat,
                                     bool isAlreadyFullMaxEnergy) {
    if (auto* button = _paketPemulaHematIconBtn.get())
        button->node()->SetActive(!isAlreadyPurchasePaketPemulaHemat);
    // Both flags are stored before the view is told, so that IsAlreadyFullMaxenergy() already
    // gives the new value when the view updates its cards.
    _isAlreadyPurchasePaketPemulaHemat = isAlreadyPurchasePaketPemulaHemat;
    _isAlreadyFullMaxenergy = isAlreadyFullMaxEnergy;
    // An open shop hides its max-energy cards as soon as the back end says they are bought.
    if (auto* view = _shopView.get()) view->EnsureMaxEnergyHideOrShow();
    // Runs on every flag update, also after a purchase; it has an effect only if no connection
    // exists or is being made, so an update after a failed connection tries again.
    Initialize();
}

void ShopManager::OpenShopPanel(const std::string& productId) {
    auto* view = _shopView.get();
    if (!view) return;
    view->OpenPanel();
    view->SnapToItem(productId);
}

// The pointer leads into _iAPProducts and is valid only while that vector is unchanged. An unknown
// id gives null.
const IAPProduct* ShopManager::Find(const std::string& productId) const {
    for (const IAPProduct& product : _iAPProducts) {
        if (product.productId == productId) return &product;
    }
    return nullptr;
}

void ShopManager::Initialize() {
    if (_state == State::Initializing || _state == State::Initialized) return;
    // Set before the store is called: if it answered at once, a later assignment would overwrite
    // the Initialized or Default state set by the callback.
    _state = State::Initializing;
    engine::log::Info("Initializing IAP...");
    auto builder = Purchasing::ConfigurationBuilder::Instance(
        Purchasing::StandardPurchasingModule::Instance());
    // Every product is registered, also those with skipOnShopList set, since the starter pack is
    // bought from its own panel.
    for (const IAPProduct& product : _iAPProducts) {
        builder.AddProduct(
            product.productId, product.productType,
            {product.productName, IntExtensions::ToPriceString(product.productPrice)});
    }
    Purchasing::Purchases().Initialize(this, builder);
}

void ShopManager::OnInitialized(Purchasing::IStoreController* controller,
                                Purchasing::IExtensionProvider* extensions) {
    _state = State::Initialized;
    _controller = controller;
    _extension = extensions;
    engine::log::Info("Initializing IAP success...");
    if (auto* view = _shopView.get()) view->SpawnItems(_iAPProducts);
    // The waiting id is moved out and the slot cleared before the purchase starts, so it cannot be
    // started a second time by a later initialization.
    if (!_queuedPurchase.empty() && _controller) {
        const std::string productId = std::move(_queuedPurchase);
        _queuedPurchase.clear();
        _controller->InitiatePurchase(productId);
    }
}

void ShopManager::OnInitializeFailed(Purchasing::InitializationFailureReason reason) {
    InitializeFailed(reason);
}

void ShopManager::OnInitializeFailed(Purchasing::InitializationFailureReason reason,
                                     const std::string&) {
    InitializeFailed(reason);
}

// Both failure callbacks end here. Going back to Default lets the next flag update or purchase
// connect again. The popup appears only if a purchase was waiting; a failed connection in the
// background is just logged.
void ShopManager::InitializeFailed(Purchasing::InitializationFailureReason reason) {
    _state = State::Default;
    engine::log::Info("Initializing IAP failed... " + std::string(Purchasing::Name(reason)));
    if (!_queuedPurchase.empty()) {
        _queuedPurchase.clear();
        if (auto* popup = _generalPopupManager.get()) popup->Show(kStoreNotReady);
    }
}

// Every purchase comes through here: the starter-pack button, and requests raised by other
// features. The click is reported before the checks, so refused attempts are counted too. An id
// missing from the catalogue is not reported but still goes on to the store.
void ShopManager::StartPurchaseItem(const std::string& productId) {
    const IAPProduct* product = Find(productId);
    if (product && AnalyticsManager::Instance) {
        AnalyticsManager::Instance->WriteClickBuyShopItemEvent(
            _userCredentialSO ? _userCredentialSO->username : std::string(), product->productId,
            product->productName);
    }
    AudioManager::PlayClick(1);
    // What the back end says can no longer be bought never reaches the store's sheet: the
    // player is told at once, with the back end's own refusal, and pays nothing.
    std::string_view refusal;
    // The starter pack is matched by its exact id, the maximum energy by part of the id:
    // "max_energy_100" matches, as would a further level such as "max_energy_150", while
    // "energi_150" does not. The flags are as fresh as the last UpdateUserShopData; until the
    // first one both are false and the back end decides.
    if (productId == kPaketPemulaProductId && _isAlreadyPurchasePaketPemulaHemat)
        refusal = "paket pemula sudah pernah dibeli";
    else if (productId.find("max_energy") != std::string::npos && _isAlreadyFullMaxenergy)
        refusal = "energi maksimal sudah penuh";
    if (!refusal.empty()) {
        engine::log::Info("Purchase of " + productId + " not started: already bought");
        if (auto* popup = _generalPopupManager.get())
            popup->Show(kPurchaseRefused + std::string(refusal));
        return;
    }
    if (_state == State::Initialized && _controller) {
        _controller->InitiatePurchase(productId);
        return;
    }
    // Not connected to the store yet: the purchase starts once the connection is made.
    _queuedPurchase = productId;
    // There is one slot, so a second request made while connecting replaces the first. If a
    // connection is already being made this call does nothing, and OnInitialized picks the
    // purchase up.
    Initialize();
}

// Complete tells the store that the purchase is finished, Pending that it must keep it. A purchase
// without a receipt or from another store than "GooglePlay" has nothing to validate and is
// completed.
Purchasing::PurchaseProcessingResult ShopManager::ProcessPurchase(
    const Purchasing::PurchaseEventArgs& purchaseEvent) {
    using Purchasing::PurchaseProcessingResult;
    engine::log::Info("Handling process purchase");
    const Purchasing::Product* product = purchaseEvent.purchasedProduct;
    if (!product || !product->hasReceipt) return PurchaseProcessingResult::Complete;

    std::optional<PurchaseReceipt> receipt;
    std::optional<GooglePlayReceipt> googleReceipt;
    std::optional<GoogleInAppPurchaseData> data;
    try {
        // The receipt is JSON nested in strings, three levels deep: the outer record's Payload
        // holds the Google record, whose Json holds the purchase data. Each level can be decoded
        // only after the one around it.
        receipt = jsonrec::Decode<PurchaseReceipt>(product->receipt);
        if (!receipt || receipt->Store != "GooglePlay") return PurchaseProcessingResult::Complete;
        googleReceipt = jsonrec::Decode<GooglePlayReceipt>(receipt->Payload);
        if (googleReceipt) data = jsonrec::Decode<GoogleInAppPurchaseData>(googleReceipt->Json);
    } catch (const jsonrec::DecodeError&) {
        // Whichever level failed, data ends up empty, so the check below treats all unreadable
        // receipts alike.
        data.reset();
    }
    if (!googleReceipt || !data) {
        // Kept by the store, so a later start can try again; nothing of the receipt is logged.
        engine::log::Error("Purchase of " + product->definition.id +
                           " has a receipt that cannot be read");
        return PurchaseProcessingResult::Pending;
    }

    HttpManager* http = HttpManager::Instance;
    if (!http || !_mainConfig) {
        engine::log::Error("Google iap validation error with errMessage no REST client");
        return PurchaseProcessingResult::Pending;
    }
    CredentialHeader credentials;
    if (_userCredentialSO) {
        credentials.username = _userCredentialSO->username;
        credentials.token = _userCredentialSO->token;
    }
    // The fields are filled by position and are all strings, so a swapped pair would still
    // compile. Json is passed on exactly as received, because the signature covers that text and
    // encoding it again could change it.
    ValidateIapBody body{"google",
                         data->ProductId,
                         data->OrderId,
                         data->PurchaseToken,
                         googleReceipt->Json,
                         googleReceipt->Signature};
    // The answer arrives after this method has returned, so the callback carries its own copy of
    // the product, and a weak reference in case the manager is gone by then.
    const Purchasing::Product purchased = *product;
    engine::Weak<ShopManager> self(this);
    http->SendPostHttp<ValidateIapResponse>(
        _mainConfig->BaseUrl() + "/iap/validate", body,
        [self, purchased](const std::optional<ValidateIapResponse>& response) {
            // Neither a missing answer nor the error callback below confirms anything, so the
            // purchase stays with the store.
            if (!response) {
                engine::log::Info("Google iap validation error with errMessage Connection Error");
                return;
            }
            if (auto* manager = self.get()) manager->OnValidated(purchased, *response);
        },
        [](const std::string& error) {
            engine::log::Info("Google iap validation error with errMessage " + error);
        },
        credentials);
    return PurchaseProcessingResult::Pending;
}

void ShopManager::OnValidated(const Purchasing::Product& product,
                              const ValidateIapResponse& response) {
    if (!response.success) {
        engine::log::Info("Google iap validation failed with message " + response.message);
        // Other failures, such as an unknown session, may pass on a later try, so they are neither
        // confirmed nor shown to the player.
        if (IsFinalIapRefusal(response)) Refused(product, response);
        return;
    }
    engine::log::Info("Google iap validation success with message " + response.message);
    // Confirmed only now that the back end has accepted the receipt; doing it earlier would lose
    // the purchase if validation then failed.
    if (_controller) _controller->ConfirmPendingPurchase(product);
    if (auto* popup = _generalPopupManager.get()) popup->Show(kPurchaseCredited);
    // The client adds nothing to its own counters, it only asks for the new values.
    _networkEmitter.SendClientCommand(Networking::FetchGameDataCC{});
    _networkEmitter.SendClientCommand(Networking::FetchUserVIPMembershipCC{});
    // The starter pack's button and the max-energy cards follow the shop flags.
    _networkEmitter.SendClientCommand(Networking::FetchUserShopData{});
    StartRoutine(FetchRewardsLaterIenum(_networkEmitter));
}

// Finished with the store, so that it is not handed over again at every start, and told to the
// player, who may have paid for it.
void ShopManager::Refused(const Purchasing::Product& product, const ValidateIapResponse& response) {
    engine::log::Warning("Purchase of " + product.definition.id +
                         " refused for good, finished: " + response.message);
    // Confirming here credits nothing; it only ends the purchase at the store. The popup joins
    // prefix and reason, for example "Pembelian ditolak: produk tidak dikenal".
    if (_controller) _controller->ConfirmPendingPurchase(product);
    if (auto* popup = _generalPopupManager.get()) popup->Show(kPurchaseRefused + response.message);
}

// A purchase that failed at the store has no receipt to validate, so both overloads only log it
// and the shop's state stays as it was.
void ShopManager::OnPurchaseFailed(const Purchasing::Product& product,
                                   Purchasing::PurchaseFailureReason reason) {
    engine::log::Error("Purchase of " + product.definition.id +
                       " failed: " + std::string(Purchasing::Name(reason)));
}

void ShopManager::OnPurchaseFailed(const Purchasing::Product& product,
                                   const Purchasing::PurchaseFailureDescription& description) {
    engine::log::Error("Purchase of " + product.definition.id +
                       " failed: " + std::string(Purchasing::Name(description.reason)) + " " +
                       description.message);
}

}  // namespace Trelvani
