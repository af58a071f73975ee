/*
 * Runs a chain of delayed steps: a step lights one lamp and books the next, and the one stored
 * handle lets enabling or disabling stop the chain.
 */
#include "machine/lamps.h"

#include "engine/core/node.h"

namespace Trelvani {

void Lamps::OnEnable() {
    _cancellation.Cancel();
    _lampsCount = std::int32_t(_lamps.size());
    Step(0);
}

void Lamps::OnDisable() { _cancellation.Cancel(); }

void Lamps::Step(std::int32_t index) {
    if (node() && node()->ActiveInHierarchy() && _lampsCount > 0) {
        for (auto& lamp : _lamps)
            if (auto* n = lamp.get()) n->SetActive(false);
        if (index < std::int32_t(_lamps.size()))
            if (auto* n = _lamps[std::size_t(index)].get()) n->SetActive(true);
        // With 16 lamps, index 15 is followed by 0.
        ++index;
        if (index >= _lampsCount) index = 0;
    }
    _cancellation = Delay(kStepMs, [this, index] { Step(index); });
}

}  // namespace Trelvani
