#include "scene_services/general_popup_manager.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "scene_services/tooltip_manager.h"

namespace Trelvani {

void GeneralPopupManager::Show(const std::string& message) {
    if (auto* text = _text.get()) text->text = message;
    if (auto* panel = _panel.get()) panel->SetActive(true);
    // A message is read, not covered: the bubble of an earlier touch goes.
    if (auto* tooltip = TooltipManager::Instance) tooltip->HideTooltip();
}

}  // namespace Trelvani
