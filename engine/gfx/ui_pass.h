#pragma once
// The per-frame passes over the node tree that the rendering layer runs: layouts, then drawing
// in tree order (the active scene first, then the persistent roots), with clipping by RectMask.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/gfx/graphic.h"
#include "engine/gfx/renderer.h"

namespace engine {

// What the passes over the tree (layouts, drawing, pointer hits) look at: a node that is active
// itself and not waiting to be destroyed (they reach it only through such ancestors), and a
// component that is enabled and not waiting to be destroyed.
inline bool PassVisits(const Node* node) {
    return node && node->ActiveSelf() && !node->IsDestroyPending();
}
inline bool PassRuns(const Component* c) { return c->enabled() && !c->IsDestroyPending(); }

// Applies every active VerticalLayout and GridLayout, innermost first.
void ApplyLayouts();
void ApplyLayouts(Node* root);
// Draws the active tree into the current frame (layouts applied first).
void DrawTree(Renderer& renderer);
// Draws the active tree as it stands (after ApplyLayouts).
void DrawRoots(Renderer& renderer);
// A fingerprint of what DrawRoots would draw now: every drawn graphic in drawing order with its
// rect, rotation, alpha and own state (Graphic::HashDrawState), and every clip. Equal
// fingerprints draw equal frames. Call it after ApplyLayouts.
std::uint64_t DrawSignature();

// One drawn graphic (or clip) of a frame, in drawing order: its fingerprint and the canvas area
// it paints (`bounded` false when that area is not known: the whole canvas may change).
struct DrawnItem {
    std::uint64_t hash = 0;
    // What draws it (the graphic, or the node of a clip): pairs the items of two frames when
    // some came or went in between.
    const void* source = nullptr;
    RectF area;
    bool bounded = false;
    // For an unrotated graphic: the graphic, its rect, alpha and clip, to ask for the part it
    // covers opaquely (Graphic::OpaqueArea) when something drawn before it changes.
    const Graphic* graphic = nullptr;
    RectF rect;
    float alpha = 0;
    RectF clip;
};
// DrawSignature, also listing the drawn items into `items` (cleared first).
std::uint64_t DrawSignature(std::vector<DrawnItem>* items);
// The canvas areas to draw again to go from the frame of `before` to the frame of `after`, in
// whole pixels and not overlapping: none when they draw the same; the whole canvas when the
// change is not bounded or the areas are many. The two lists are paired by source: the same
// drawn things in the same order, except for one run of them that came or went (a row added, a
// particle gone), whose areas are drawn again.
// What an opaque graphic drawn later covers of a changed area is left out (shrunk where the
// cover spans the area in one direction).
// `areas` is cleared first (its storage is reused from frame to frame). With `changed`, it is
// also told which items of `after` differ from the frame before (1) and which not (0).
void ChangedAreas(const std::vector<DrawnItem>& before, const std::vector<DrawnItem>& after,
                  std::vector<RectF>* areas, std::vector<std::uint8_t>* changed = nullptr);
void DrawNode(Renderer& renderer, Node* node, float parentAlpha);
// DrawRoots for a part of the canvas whose frame `items` lists (DrawSignature of the tree as it
// stands): the graphics that a later one covers all of that part of opaquely are not drawn.
// With `changed` (see ChangedAreas), what the unchanged graphics under the first changed one
// paint there is kept by the renderer (Renderer::KeepArea) and copied back in a later frame that
// draws the same part over the same graphics, instead of drawing them again.
void DrawRootsIn(Renderer& renderer, const std::vector<DrawnItem>& items, const RectF& area,
                 const std::vector<std::uint8_t>* changed = nullptr);

}  // namespace engine
