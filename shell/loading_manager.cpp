/*
 * Counts overlapping loads: after two opens, one close leaves 1 and the panel stays. The count
 * changes even when the panel is gone.
 */
#include "shell/loading_manager.h"

#include "engine/core/node.h"

namespace Trelvani {

void LoadingManager::OpenLoading() {
    ++_counter;
    if (engine::Node* panel = _loadingPanel.Get()) panel->SetActive(true);
}

void LoadingManager::CloseLoading() {
    --_counter;
    if (_counter <= 0) {
        if (engine::Node* panel = _loadingPanel.Get()) panel->SetActive(false);
    }
}

}  // namespace Trelvani
