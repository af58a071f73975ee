#include "services/store/store_service.h"

#include "services/store/local_store_service.h"

namespace Trelvani::Purchasing {
namespace {

std::unique_ptr<StoreService>& Installed() {
    static std::unique_ptr<StoreService> service;
    return service;
}

}  // namespace

std::string_view Name(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable:
            return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown:
            return "AppNotKnown";
    }
    return "Unknown";
}

std::string_view Name(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending:
            return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable:
            return "ProductUnavailable";
        case PurchaseFailureReason::SignatureInvalid:
            return "SignatureInvalid";
        case PurchaseFailureReason::UserCancelled:
            return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined:
            return "PaymentDeclined";
        case PurchaseFailureReason::DuplicateTransaction:
            return "DuplicateTransaction";
        case PurchaseFailureReason::Unknown:
            break;
    }
    return "Unknown";
}

StandardPurchasingModule& StandardPurchasingModule::Instance() {
    static StandardPurchasingModule module;
    return module;
}

ConfigurationBuilder ConfigurationBuilder::Instance(const StandardPurchasingModule& module) {
    ConfigurationBuilder builder;
    builder.developmentSigningKey = module.developmentSigningKey;
    return builder;
}

ConfigurationBuilder& ConfigurationBuilder::AddProduct(const std::string& id, ProductType type,
                                                       ProductMetadata metadata) {
    Product product;
    product.definition = {id, type};
    product.metadata = std::move(metadata);
    products.push_back(std::move(product));
    return *this;
}

StoreService& Purchases() {
    auto& service = Installed();
    if (!service) service = std::make_unique<LocalStoreService>();
    return *service;
}

void InstallStoreService(std::unique_ptr<StoreService> service) {
    Installed() = std::move(service);
}

}  // namespace Trelvani::Purchasing
