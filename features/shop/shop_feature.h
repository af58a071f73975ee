#pragma once
// The shop: the "ShopManager" overlay with the shop panel "ShopView" (its scroll list
// "ShopItemList" of cards "ShopItemView#<productId>", each with "ItemNameText",
// "DescriptionText", "IconImage", "PriceText", "BuyButton" and the "LabelTag" with its
// "LabelText") and the starter-pack offer panel "PaketPemulaHematPanel" (its
// "PaketPemulaHematButton"); in the deck, "ShopButton" and the starter-pack icon
// "PaketPemulaHematIconButton". It runs the load action "open_shop" (payload: the product id to
// scroll to).
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class ShopManager;

namespace shop_layout {
ShopManager* BuildShop(engine::Node* root, engine::Node* deck);
}  // namespace shop_layout

class ShopFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "shop"; }
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;
    std::vector<std::string> LoadActionNames() const override { return {"open_shop"}; }
    void RunLoadAction(std::string_view actionName, const std::string& payload) override;

private:
    engine::Weak<ShopManager> _manager;
};

}  // namespace Trelvani
