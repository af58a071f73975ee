#pragma once
// RectMask: clips a node's subtree to its rect.
#include "engine/core/component.h"

namespace engine {

// Clips the node's children (and their subtrees) to the node's rect, for drawing and hits.
class RectMask : public Component {
    NARVO_COMPONENT(RectMask)
};

}  // namespace engine
