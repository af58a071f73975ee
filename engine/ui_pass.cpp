#include "engine/ui_pass.h"

#include "engine/gfx_node.h"
#include "engine/widgets.h"

namespace engine {

void ApplyLayouts(Node* node) {
    if (!node || !gfx::ActiveSelf(node)) return;
    for (Node* child : gfx::ChildrenOf(node)) ApplyLayouts(child);
    for (Component* c : gfx::ComponentsOf(node)) {
        if (!gfx::Enabled(c)) continue;
        if (auto* v = dynamic_cast<VerticalLayout*>(c)) v->Apply();
        if (auto* g = dynamic_cast<GridLayout*>(c)) g->Apply();
    }
}

void ApplyLayouts() {
    for (Node* root : gfx::Roots()) ApplyLayouts(root);
}

void DrawNode(Renderer& renderer, Node* node, float parentAlpha) {
    if (!node || !gfx::ActiveSelf(node)) return;
    float alpha = parentAlpha * gfx::AlphaOf(node);
    if (alpha <= 0.001f) return;
    bool clip = false;
    const auto components = gfx::ComponentsOf(node);
    for (Component* c : components) {
        if (!gfx::Enabled(c)) continue;
        if (auto* g = dynamic_cast<Graphic*>(c)) {
            gfx::DrawXform x = gfx::DrawTransform(node);
            g->Draw(renderer, x.rect, x.degrees, x.pivot, alpha);
        } else if (dynamic_cast<RectMask*>(c)) {
            clip = true;
        }
    }
    if (clip) renderer.PushClip(gfx::WorldRect(node));
    for (Node* child : gfx::ChildrenOf(node)) DrawNode(renderer, child, alpha);
    if (clip) renderer.PopClip();
}

void DrawTree(Renderer& renderer) {
    ApplyLayouts();
    for (Node* root : gfx::Roots()) DrawNode(renderer, root, 1.0f);
}

}  // namespace engine
