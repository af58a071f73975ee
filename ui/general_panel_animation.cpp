#include "ui/general_panel_animation.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {

void GeneralPanelAnimation::OnEnable() {
    engine::Node* container = _panelContainer.get();
    if (!container) return;
    // Old slides must stop before the position is reset, or they would go on moving the container
    // against the new one.
    _slideIn.Kill();
    for (auto& t : _slideOuts) t.Kill();
    _slideOuts.clear();
    container->anchoredPosition.y = kHiddenY;
    _slideIn = engine::tween::AnchorPosY(container, 0.0f, kSlideDuration);
}

void GeneralPanelAnimation::PlayCloseAnimation(std::function<void()> callback) {
    engine::Node* container = _panelContainer.get();
    if (!container) {
        // With nothing to slide the callback still runs, so the panel is hidden at once.
        if (callback) callback();
        return;
    }
    _slideIn.Kill();
    // Drops finished slides so the list does not grow; running ones stay for OnEnable to kill.
    std::erase_if(_slideOuts, [](const engine::Tween& t) { return !t.IsActive(); });
    engine::Tween slide = engine::tween::AnchorPosY(container, kHiddenY, kSlideDuration);
    if (callback) slide.OnComplete(std::move(callback));
    _slideOuts.push_back(slide);
}

void CloseGeneralPanelBtn::Awake() {
    auto* button = GetComponent<engine::Button>();
    if (!button) return;
    engine::Weak<CloseGeneralPanelBtn> self(this);
    button->AddListener([self] {
        CloseGeneralPanelBtn* c = self.get();
        if (!c) return;
        GeneralPanelAnimation* panel = c->_generalPanelAnimation.get();
        if (!panel) return;
        engine::Weak<engine::Node> panelNode(panel->node());
        panel->PlayCloseAnimation([panelNode] {
            if (auto* n = panelNode.get()) n->SetActive(false);
        });
    });
}

}  // namespace Trelvani
