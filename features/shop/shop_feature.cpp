/*
 * Connects the shop to the game's feature life cycle. Build creates the nodes and fills in the
 * manager's data, Construct then gives it the network and popups, and the message handler and load
 * action forward to it afterwards. They share one weak reference to the manager, checked before
 * each use, so a call that comes before Build or after the manager is gone does nothing.
 */
#include "features/shop/shop_feature.h"

#include "shell/config_text.h"

#include "scene_services/scene_services.h"

#include "engine/base/log.h"
#include "features/shop/shop_manager.h"
#include "net/network_listener.h"
#include "services/store/store_service.h"
#include "shell/main_config.h"

namespace Trelvani {

namespace {
// The shop's deployment setting.
constexpr ConfigText kLocalStoreSigningKey{"localStoreSigningKey"};
}  // namespace

using NetworkMessage::MessageTag;

void ShopFeature::Build(FeatureScene& scene) {
    auto* manager = shop_layout::BuildShop(scene.root, scene.deck);
    if (scene.services)
        scene_services_layout::AddSideMenuEntry(scene.services->sideMenu, "shop", "TOKO", 1);
    // The manager gets its own copy of the catalogue; it must be there before the shop flags
    // arrive, since they start the store connection that registers these products.
    manager->_iAPProducts = ShopCatalogue();
    manager->_mainConfig = scene.mainConfig;
    manager->_userCredentialSO = scene.userCredentialSO;
    // The local store signs its receipts with the deployment's development key (64 hex digits,
    // an Ed25519 seed; none when the deployment has no such key).
    Purchasing::StandardPurchasingModule::Instance().developmentSigningKey =
        kLocalStoreSigningKey.Read(scene.mainConfig);
    _manager = manager;
}

void ShopFeature::Construct(const FeatureContext& context) {
    auto* manager = _manager.get();
    if (manager && context.emitter)
        manager->Construct(*context.emitter, context.generalPopupManager);
}

void ShopFeature::RegisterHandlers(Networking::NetworkListener& listener, const FeatureContext&) {
    listener.On<MessageTag::UserShopData>([m = _manager](const NetworkMessage::UserShopData& t) {
        engine::log::Info("user shop data!");
        if (auto* manager = m.get())
            manager->UpdateUserShopData(t.AlreadyPurchasePaketPemulaHemat(),
                                        t.AlreadyMaxFullEnergy());
    });
}

// The action name is ignored because "open_shop" is the only one this feature lists.
void ShopFeature::RunLoadAction(std::string_view, const std::string& payload) {
    if (auto* manager = _manager.get()) manager->OpenShopPanel(payload);
}

}  // namespace Trelvani
