/*
 * Caps a mission's counter at its target and turns the two into a bar fraction.
 */
#include "features/missions/mission.h"

#include <algorithm>

namespace Trelvani {

void Mission::Normalize() {
    if (counter > max) counter = max;
}

float Mission::Progress() const {
    if (max <= 0) return 0;
    // Dividing as floats keeps the fraction: 3 of 4 gives 0.75, where integers would give 0.
    return std::clamp(static_cast<float>(counter) / static_cast<float>(max), 0.0f, 1.0f);
}

}  // namespace Trelvani
