/*
 * Fills the shop's cards from a product list, starts a purchase when a card's button is pressed,
 * and scrolls the list to a wanted product. ShopView::SpawnItems filters the products and lets the
 * row list build the rows; each row's ShopItemView then copies its product and gets the manager
 * pointer. ShopView::Construct therefore has to run before SpawnItems, or the cards hold no
 * manager and a press does nothing. Hiding cards and snapping both work on the weak card
 * references gathered during that fill.
 */
#include "features/shop/shop_view.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/image.h"
#include "engine/gfx/scroll_rect.h"
#include "engine/gfx/text.h"
#include "features/shop/shop_manager.h"
#include "services/analytics/analytics_manager.h"
#include "ui/int_extensions.h"
#include "ui/list_kit.h"

namespace Trelvani {

void ShopItemView::Construct(ShopManager* shopManager, const IAPProduct& product) {
    _shopManager = shopManager;
    _product = product;
    if (auto* t = _itemNameText.get()) {
        // A long name keeps to its one line: the font steps down until it fits the box.
        t->text = product.productName;
        // Zero means the layout's size has not been read yet. Each Construct starts again from the
        // saved size, so a card shrunk from 24 to 20 for a long name goes back to 24 for a short
        // one.
        if (_nameFontSize == 0) _nameFontSize = t->fontSize;
        t->fontSize = _nameFontSize;
        const float width = t->node()->RectSize().x;
        while (t->fontSize > kMinNameFontSize && t->PreferredWidth() > width) --t->fontSize;
    }
    if (auto* t = _descriptionText.get()) t->text = product.productDetail;
    if (auto* t = _priceText.get()) t->text = IntExtensions::ToPriceString(product.productPrice);
    if (auto* tag = _labelTag.get()) tag->SetActive(!product.labelStr.empty());
    if (auto* t = _labelText.get()) t->text = product.labelStr;
    if (auto* image = _iconImage.get(); image && _spritesStore)
        image->sprite = _spritesStore->FindImage(product.iconName, false);
    // A second Construct on the same card must not add a second listener, or one press would start
    // two purchases. The listener holds the card, not the product, so it buys whatever product the
    // card holds at the time of the press.
    if (auto* button = _buyBtn.get(); button && !_clickBound) {
        _clickBound = true;
        button->AddListener([this] { ClickPurchase(); });
    }
}

void ShopItemView::ClickPurchase() {
    if (_shopManager) _shopManager->StartPurchaseItem(_product.productId);
}

void ShopView::Construct(ShopManager* shopManager) { _shopManager = shopManager; }

void ShopView::OnEnable() { EnsureMaxEnergyHideOrShow(); }

void ShopView::OpenPanel() {
    if (auto* analytics = AnalyticsManager::Instance) analytics->WriteOpenMenuEvent("Menu Shop");
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void ShopView::SpawnItems(const std::vector<IAPProduct>& products) {
    _shopItemViews.clear();
    auto* list = _contentParent.get();
    if (!list) return;
    // These pointers lead into the caller's vector and hold only while it is unchanged. The cards
    // keep their own copy of the product.
    std::vector<const IAPProduct*> listed;
    for (const IAPProduct& product : products) {
        if (product.skipOnShopList) continue;
        // Matches "palu" anywhere in the id, so "palu_10" and "big_palu" are both left out.
        if (product.productId.find("palu") != std::string::npos) continue;
        listed.push_back(&product);
    }
    list->Refresh(
        listed, [](const IAPProduct* p) { return p->productId; },
        [this](engine::Node* row, const IAPProduct* p) {
            auto* item = row->GetComponent<ShopItemView>();
            if (!item) return;
            item->Construct(_shopManager, *p);
            _shopItemViews.emplace_back(item);
        });
    // Needs the references collected by the refresh above, so it cannot move before it.
    EnsureMaxEnergyHideOrShow();
    auto* panel = _panel.get();
    // With the panel closed, the request stays in _snapToItem for a later SpawnItems.
    if (!_snapToItem.empty() && panel && panel->ActiveInHierarchy()) SnapToItem(_snapToItem);
}

void ShopView::EnsureMaxEnergyHideOrShow() {
    if (!_shopManager || !_shopManager->IsAlreadyFullMaxenergy()) return;
    for (auto& weak : _shopItemViews) {
        auto* item = weak.get();
        if (item && item->ProductId().find("max_energy") != std::string::npos)
            item->node()->SetActive(false);
    }
}

void ShopView::SnapToItem(const std::string& productId) {
    engine::log::Info("try snap to " + productId);
    ShopItemView* found = nullptr;
    for (auto& weak : _shopItemViews) {
        auto* item = weak.get();
        if (item && item->ProductId() == productId) {
            found = item;
            break;
        }
    }
    // No card has this id yet, so the request is kept for the next SpawnItems. Only one is kept: a
    // newer one replaces it.
    if (!found) {
        _snapToItem = productId;
        return;
    }
    engine::log::Info("try snap to item " + productId);
    engine::log::Info("snap to " + productId);
    SnapTo(_scrollRect.get(), found->node());
    // Cleared last because SpawnItems passes _snapToItem itself as productId; clearing it earlier
    // would empty the id while it is still in use.
    _snapToItem.clear();
}

// Scrolls so that the child's top edge lies at the viewport's top (as far as the list allows).
void ShopView::SnapTo(engine::ScrollRect* scrollRect, engine::Node* child) {
    if (!scrollRect || !child) return;
    engine::Node* content = scrollRect->content.get();
    if (!content) return;
    // Both tops move together as the list scrolls, so their difference does not depend on the
    // current position: content at 200 and card at 500 give 300, and so do content at -100 and
    // card at 200.
    const engine::Rect c = content->WorldRect();  // the content's top is offset 0
    const engine::Rect r = child->WorldRect();
    scrollRect->StopMovement();
    // Canvas rects are measured downwards from their top-left corners.
    scrollRect->SetOffset(r.y - c.y);
}

}  // namespace Trelvani
