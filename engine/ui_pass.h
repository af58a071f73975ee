#pragma once
// The per-frame passes over the node tree that the rendering layer runs: layouts, then drawing
// in tree order (the active scene first, then the persistent roots), with clipping by RectMask.
#include "engine/renderer.h"

namespace engine {

class Node;

// Applies every active VerticalLayout and GridLayout, innermost first.
void ApplyLayouts();
void ApplyLayouts(Node* root);
// Draws the active tree into the current frame.
void DrawTree(Renderer& renderer);
void DrawNode(Renderer& renderer, Node* node, float parentAlpha);

}  // namespace engine
