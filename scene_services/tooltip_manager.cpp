#include "scene_services/tooltip_manager.h"

#include <SDL.h>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/widgets.h"
#include "ui/layout_kit.h"

namespace Trelvani {

TooltipManager* TooltipManager::Instance = nullptr;

void TooltipManager::Awake() { Instance = this; }

void TooltipManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void TooltipManager::ShowTooltip(const std::string& content, engine::Vec2 position, int side) {
    TooltipManager* self = Instance;
    if (!self) return;
    const bool opensRight = side == -1;
    if (auto* container = self->_container.get()) {
        // The bubble stands on the point; near the top edge, where it would leave the screen, it
        // hangs below the point instead.
        const bool below = position.y - container->sizeDelta.y * container->localScale.y < 0;
        container->pivot = {opensRight ? 0.1f : 0.9f, below ? 1.f : 0.f};
        // Anchored at the panel's top-left corner: anchored positions count y upwards.
        container->anchoredPosition = {position.x, -position.y};
    }
    if (auto* bubble = self->_bubbleImage.get()) bubble->localScale.x = opensRight ? 1.f : -1.f;
    if (auto* text = self->_contentText.get()) text->text = content;
    if (auto* panel = self->_panel.get()) panel->SetActive(true);
    self->_shownByThisPress = true;
}

void TooltipManager::HideTooltip() {
    if (auto* panel = _panel.get()) panel->SetActive(false);
}

bool TooltipManager::IsShown() const {
    auto* panel = _panel.get();
    return panel && panel->ActiveSelf();
}

void TooltipManager::Update(float) {
    // The triggers run when the pointer goes down, before this frame's Update sees the press.
    if (IsShown() && engine::Input::GetPointerDown() && !_shownByThisPress) HideTooltip();
    _shownByThisPress = false;
}

int TooltipTrigger::SideFor(float pointerX, int screenWidth) {
    return layout::SideOfTouch(pointerX, screenWidth);
}

int TooltipTrigger::ScreenWidth() {
    engine::Renderer* renderer = engine::Renderer::Current();
    if (renderer && !renderer->Headless() && renderer->Window()) {
        int w = 0, h = 0;
        SDL_GetWindowSize(renderer->Window(), &w, &h);
        if (w > 0) return w;
    }
    return engine::kCanvasWidth;
}

void TooltipTrigger::OnPointerDown(engine::PointerEvent& e) {
    const int screenWidth = ScreenWidth();
    engine::log::Info("posX: {0} , screenW: {1}", e.position.x, screenWidth);
    TooltipManager::ShowTooltip(_description, {e.canvasPosition.x, e.canvasPosition.y},
                                SideFor(e.position.x, screenWidth));
}

}  // namespace Trelvani
