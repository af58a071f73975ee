#pragma once
// The shop panel: one card ("ShopItemView#<productId>") per listed product in catalogue order,
// scrolled to a product on request (at once, or once the cards exist while the panel is open).
// Cards of products whose id contains "max_energy" are hidden while the back end reports the
// maximum energy as full, at build time and each time the panel opens.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "features/shop/shop_catalogue.h"

namespace engine {
class Button;
class Image;
class Node;
class ScrollRect;
class Text;
}  // namespace engine

namespace Trelvani {

namespace layout {
class RowList;
}
class ShopManager;

class ShopItemView : public engine::Component {
    NARVO_COMPONENT(ShopItemView)
public:
    // Scene-set.
    const SpritesGallerySO* _spritesStore = nullptr;
    engine::Weak<engine::Text> _itemNameText;
    engine::Weak<engine::Text> _descriptionText;
    engine::Weak<engine::Image> _iconImage;
    engine::Weak<engine::Text> _priceText;
    engine::Weak<engine::Button> _buyBtn;
    engine::Weak<engine::Node> _labelTag;
    engine::Weak<engine::Text> _labelText;

    void Construct(ShopManager* shopManager, const IAPProduct& product);
    void ClickPurchase();
    const std::string& ProductId() const { return _product.productId; }

private:
    ShopManager* _shopManager = nullptr;
    IAPProduct _product;
    bool _clickBound = false;
    static constexpr int kMinNameFontSize = 18;
    int _nameFontSize = 0;  // the layout's size, the largest the name is drawn at
};

// On the panel's node, so that each activation of the panel runs OnEnable.
class ShopView : public engine::Component {
    NARVO_COMPONENT(ShopView)
public:
    // Scene-set.
    engine::Weak<engine::Node> _panel;
    engine::Weak<layout::RowList> _contentParent;
    engine::Weak<engine::ScrollRect> _scrollRect;

    void Construct(ShopManager* shopManager);
    void OpenPanel();
    void SpawnItems(const std::vector<IAPProduct>& products);
    void EnsureMaxEnergyHideOrShow();
    void SnapToItem(const std::string& productId);
    void SnapTo(engine::ScrollRect* scrollRect, engine::Node* child);

    const std::string& SnapTarget() const { return _snapToItem; }
    std::size_t ItemCount() const { return _shopItemViews.size(); }

    void OnEnable() override;

private:
    ShopManager* _shopManager = nullptr;
    std::vector<engine::Weak<ShopItemView>> _shopItemViews;
    std::string _snapToItem;
};

}  // namespace Trelvani
