#pragma once
// The few node and scene operations the rendering, input and widget code uses, in one place.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/scene.h"

namespace engine::gfx {

inline Node* OwnerOf(const Component* c) { return c ? c->node() : nullptr; }
inline bool Enabled(const Component* c) { return c && c->enabled() && !c->IsDestroyPending(); }
inline const char* TypeNameOf(const Component* c) { return c->TypeName(); }

inline Node* ParentOf(Node* n) { return n ? n->Parent() : nullptr; }
inline std::vector<Node*> ChildrenOf(Node* n) {
    std::vector<Node*> out;
    if (!n) return out;
    for (auto& c : n->Children()) out.push_back(c.get());
    return out;
}
inline std::vector<Component*> ComponentsOf(Node* n) {
    std::vector<Component*> out;
    if (!n) return out;
    for (auto& c : n->Components()) out.push_back(c.get());
    return out;
}
template <typename T>
T* Find(Node* n) {
    if (!n) return nullptr;
    for (auto& c : n->Components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}
template <typename T>
T* Add(Node* n) {
    return n ? n->template AddComponent<T>() : nullptr;
}

inline const std::string& NameOf(Node* n) { return n->Name(); }
inline std::string PathOf(Node* n) { return n->Path(); }
inline bool ActiveSelf(Node* n) { return n && n->ActiveSelf() && !n->IsDestroyPending(); }
inline bool ActiveInHierarchy(Node* n) { return n && n->ActiveInHierarchy(); }
inline void SetActive(Node* n, bool on) {
    if (n && n->ActiveSelf() != on) n->SetActive(on);
}
inline float AlphaOf(Node* n) { return n->alpha; }

inline RectF WorldRect(Node* n) {
    auto r = n->WorldRect();
    return RectF{r.x, r.y, r.w, r.h};
}

// The node's rect in its parent's space, before scale and rotation (size only matters here).
inline RectF LocalRect(Node* n) {
    Vec2 s = n->RectSize();
    return RectF{0, 0, s.x, s.y};
}

struct DrawXform {
    RectF rect;      // unrotated, scaled rect in canvas units
    float degrees;   // clockwise
    Vec2f pivot;     // rotation centre relative to rect's top left
};
DrawXform DrawTransform(Node* n);

inline float AnchoredY(Node* n) { return n->anchoredPosition.y; }
inline void SetAnchoredY(Node* n, float y) { n->anchoredPosition.y = y; }

// Anchors the child at its parent's top left and gives it the rect (x, y, w, h), y down from the
// parent's top.
inline void PlaceTopLeft(Node* child, float x, float y, float w, float h) {
    child->anchorMin = {0, 1};
    child->anchorMax = {0, 1};
    child->sizeDelta = {w, h};
    child->anchoredPosition = {x + child->pivot.x * w, -(y + (1 - child->pivot.y) * h)};
}
inline void SetHeight(Node* n, float h) {
    if (n->anchorMin.y == n->anchorMax.y) n->sizeDelta.y = h;
}

// The active scene's roots, then the persistent roots, in drawing order.
std::vector<Node*> Roots();
Node* FindPath(Node* root, const std::string& path);
std::string ActiveSceneName();
long long FrameCount();
double GameTime();

}  // namespace engine::gfx
