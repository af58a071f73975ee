/*
 * Walks the node tree to lay it out, draw it and hash what would be drawn. DrawTree applies the
 * layouts first, so drawing reads positions that are already settled. DrawNode and HashNode make
 * the same walk with the same skips, one into the renderer and one into a DrawHash, so a change to
 * what one of them visits must be made in the other too. Alpha is multiplied on the way down.
 */
#include "engine/ui_pass.h"

#include <cmath>

#include "engine/scene.h"
#include "engine/widgets.h"

namespace engine {
namespace {

// Where a graphic of the node is drawn: its unrotated, scaled rect in canvas units, the rotation
// (clockwise degrees) and the rotation centre relative to the rect's top left.
struct DrawXform {
    RectF rect;
    float degrees;
    Vec2f pivot;
};

DrawXform DrawTransform(const Node* n) {
    Vec2 size = n->RectSize();
    Vec2 scale = n->LossyScale();
    // The sign of the scale is dropped, so a negative scale still gives a positive width and
    // height.
    float w = size.x * std::fabs(scale.x), h = size.y * std::fabs(scale.y);
    Vec2 p = n->WorldPivot();
    // The node's pivot counts y from the bottom, the rect's from the top. Pivot (0.5, 0.25) on a
    // 100 by 40 rect gives (50, 30), and a world pivot at (200, 100) then puts the top left at
    // (150, 70).
    Vec2f pivot{n->pivot.x * w, (1 - n->pivot.y) * h};
    DrawXform x;
    x.rect = RectF{p.x - pivot.x, p.y - pivot.y, w, h};
    x.degrees = -n->WorldRotationZ();  // counter-clockwise in the tree, clockwise on screen
    x.pivot = pivot;
    return x;
}

}  // namespace

void ApplyLayouts(Node* node) {
    if (!PassVisits(node)) return;
    for (const auto& child : node->Children()) ApplyLayouts(child.get());
    for (const auto& c : node->Components()) {
        if (!PassRuns(c.get())) continue;
        if (auto* v = dynamic_cast<VerticalLayout*>(c.get())) v->Apply();
        if (auto* g = dynamic_cast<GridLayout*>(c.get())) g->Apply();
    }
}

void ApplyLayouts() {
    SceneManager::ForEachRoot([](Node* root) { ApplyLayouts(root); });
}

void DrawNode(Renderer& renderer, Node* node, float parentAlpha) {
    if (!PassVisits(node)) return;
    float alpha = parentAlpha * node->alpha;
    // Leaves with the whole subtree, and before PushClip, so pushes and pops stay paired.
    if (alpha <= 0.001f) return;
    bool clip = false;
    for (const auto& c : node->Components()) {
        if (!PassRuns(c.get())) continue;
        if (auto* g = dynamic_cast<Graphic*>(c.get())) {
            DrawXform x = DrawTransform(node);
            g->Draw(renderer, x.rect, x.degrees, x.pivot, alpha);
        } else if (dynamic_cast<RectMask*>(c.get())) {
            clip = true;
        }
    }
    // Pushed after the component loop, so a mask cuts the children but not the graphics of its own
    // node, whatever the component order.
    if (clip) renderer.PushClip(ToRectF(node->WorldRect()));
    for (const auto& child : node->Children()) DrawNode(renderer, child.get(), alpha);
    if (clip) renderer.PopClip();
}

void DrawRoots(Renderer& renderer) {
    SceneManager::ForEachRoot([&](Node* root) { DrawNode(renderer, root, 1.0f); });
}

void DrawTree(Renderer& renderer) {
    ApplyLayouts();
    DrawRoots(renderer);
}

namespace {

// The same walk as DrawNode, feeding the hash instead of the renderer.
void HashNode(DrawHash& h, Node* node, float parentAlpha) {
    if (!PassVisits(node)) return;
    float alpha = parentAlpha * node->alpha;
    if (alpha <= 0.001f) return;
    bool clip = false;
    bool placed = false;
    for (const auto& c : node->Components()) {
        if (!PassRuns(c.get())) continue;
        if (auto* g = dynamic_cast<Graphic*>(c.get())) {
            // The placement belongs to the node, so it is hashed once, however many graphics the
            // node has.
            if (!placed) {
                DrawXform x = DrawTransform(node);
                h.Add(x.rect);
                h.Add(x.degrees);
                h.Add(x.pivot);
                placed = true;
            }
            h.Add(alpha);
            g->HashDrawState(h);
        } else if (dynamic_cast<RectMask*>(c.get())) {
            clip = true;
        }
    }
    if (clip) {
        // Tags 1 and 2 bracket the masked children, so moving a child out of the mask changes the
        // input of the hash even if the child itself stays the same.
        h.Add(std::uint8_t{1});
        h.Add(node->WorldRect());
    }
    for (const auto& child : node->Children()) HashNode(h, child.get(), alpha);
    if (clip) h.Add(std::uint8_t{2});
}

}  // namespace

// Hashes the rects as they stand and applies no layouts, so pending layout changes do not show in
// the value.
std::uint64_t DrawSignature() {
    DrawHash h;
    SceneManager::ForEachRoot([&](Node* root) {
        h.Add(std::uint8_t{3});
        HashNode(h, root, 1.0f);
    });
    return h.Value();
}

}  // namespace engine
