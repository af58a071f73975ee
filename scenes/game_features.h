#pragma once
// The game scene's features, in the hub's construction order.
#include <memory>
#include <vector>

#include "features/feature.h"

namespace Trelvani {

std::vector<std::unique_ptr<GameFeature>> GameSceneFeatures();

}  // namespace Trelvani
