#include "scene_services/general_popup_manager.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"

namespace Trelvani {

void GeneralPopupManager::Show(const std::string& message) {
    if (auto* text = _text.get()) text->text = message;
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

}  // namespace Trelvani
