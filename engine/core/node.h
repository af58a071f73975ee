#pragma once
// Nodes: the named tree of the engine, each with a rect transform folded in (anchors, pivot,
// anchored position, size, scale, rotation): the game's layout numbers are written in it.
//
// Layout, in the parent's local space (x right, y UP, origin at the parent's pivot):
//   the parent's rect is [-parentPivot * parentSize, (1 - parentPivot) * parentSize];
//   anchor points  = parentRectMin + anchorMin/anchorMax * parentSize ((0,0) = bottom-left);
//   RectSize()     = (anchorMax - anchorMin) * parentSize + sizeDelta;
//   reference      = lerp(anchorMinPoint, anchorMaxPoint, pivot);
//   pivot position = reference + anchoredPosition;
//   the node's rect around its pivot is [-pivot * size, (1 - pivot) * size], scaled by localScale
//   (x, y; z is kept for the game but does not affect 2D layout) and rotated by localRotationZ
//   degrees (counter-clockwise positive) about the pivot.
// A node without a parent (scene roots, persistent roots, detached nodes) lays out in the canvas:
// a 720 x 1280 rect whose bottom-left corner is the origin. Canvas coordinates (what WorldRect
// and the automation use) have their origin at the top-left and y DOWN: canvas y = 1280 - world y.
//
// Nodes own their children and components. Lifecycle (see component.h) runs only for nodes in the
// engine's world (under a scene root or a persistent root). Main thread only.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/geometry.h"
#include "engine/core/weak.h"

namespace engine {

class Node : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    // ---- Identity and tree -------------------------------------------------------------------
    std::string name;
    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }

    // The parent, or nullptr for a root.
    Node* Parent() const { return parent_; }
    // The top-most ancestor (itself for a root).
    Node* Root();
    // Creates a child (last sibling), active, with the defaults of a new node (anchors and
    // pivot centred, size 100 x 100).
    Node& AddChild(std::string childName);
    // Creates a child at `index` among the siblings (clamped).
    Node& InsertChild(int index, std::string childName);
    // Takes ownership of a detached node (built without lifecycle) and makes it a child at
    // `index` (-1 = last); its components then get Awake/OnEnable if it is active in the world.
    Node& Adopt(std::unique_ptr<Node> child, int index = -1);
    // The children in sibling (drawing) order.
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    std::size_t ChildCount() const { return children_.size(); }
    // The i-th child or nullptr.
    Node* Child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // Moves this node under `newParent` (at `index`, -1 = last), keeping its layout fields as
    // they are (so it lays out anew in the new parent). Activity is re-evaluated
    // (OnEnable/OnDisable as needed). Refused (false, warning) for a null parent, itself or a
    // descendant.
    bool SetParent(Node* newParent, int index = -1);
    // Position among the siblings (0 for a root).
    int SiblingIndex() const;
    // Moves the node to `index` among its siblings (clamped).
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // True when `other` is this node or below it.
    bool IsAncestorOf(const Node* other) const;

    // Relative lookup by path of child names, "A/B/C" (inactive nodes are found too; the first
    // child with a name wins). Empty path = this node.
    Node* Find(std::string_view path) const;
    // First node with this name in the subtree below this node (depth-first, pre-order).
    Node* FindDescendant(std::string_view childName) const;
    // Names from the top-most root down to this node, joined by '/' ("GameScene/Panel/Button").
    std::string Path() const;

    // ---- Activity ----------------------------------------------------------------------------
    // Sets the node's own active flag; components get OnEnable/OnDisable (and Awake the first
    // time) when the node's activity in hierarchy changes. Routines of components that become
    // inactive are stopped.
    void SetActive(bool active);
    bool ActiveSelf() const { return activeSelf_; }
    // Active itself and all of its ancestors active.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // True when the node's root is a scene root or a persistent root of the engine.
    bool InWorld() const { return inWorld_; }

    // ---- Destruction -------------------------------------------------------------------------
    // Destroys the node and its subtree at the end of the frame (deferred destroy): OnDisable,
    // OnDestroy, routines stopped, tweens killed, Weak references null. Until then it stays in
    // the tree but gets no more Update/LateUpdate. Without a running engine it is destroyed now.
    void Destroy();
    bool IsDestroyPending() const { return destroyPending_; }

    // ---- Components --------------------------------------------------------------------------
    // Adds a component; Awake and OnEnable run inside this call when the node is active in the
    // world (Start comes before its first Update).
    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "T must derive from engine::Component");
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // The first component of type T (or derived) on this node, or nullptr. Components whose
    // destroy is pending are skipped.
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This node's component of type T, else the first one in its subtree (depth-first). Nodes
    // not active in hierarchy are skipped unless includeInactive.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& ch : children_)
            if (auto* t = ch->template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // All components of type T in this subtree (depth-first).
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This node's component of type T, else the nearest ancestor's.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // ---- Rect transform ----------------------------------------------------------------------
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec3 localScale{1, 1, 1};
    float localRotationZ = 0;  // degrees, counter-clockwise positive
    float alpha = 1;           // group alpha 0..1, multiplied down the tree by the renderer

    // Sets anchors to fill the parent with zero offsets (anchors 0..1, sizeDelta 0, position 0).
    void Stretch();
    // Sets anchorMin and anchorMax (keeps the size and position fields).
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // OffsetMin: the lower-left corner relative to the lower-left anchor; OffsetMax: the
    // upper-right corner relative to the upper-right anchor. The setters keep the other corner.
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Sets the size along x (axis 0) or y (axis 1), keeping the anchors and the pivot's place.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The node's size in parent units after anchors (not scaled).
    Vec2 RectSize() const;
    // The node's rect in its own local space (origin at the pivot, y up): x,y = lower-left.
    Rect LocalRect() const;
    // The 4 corners in canvas coordinates (y down), in the order bottom-left, top-left,
    // top-right, bottom-right of the node's own rect (clockwise from the bottom-left), after
    // pivot, scale and rotation of the node and all ancestors.
    std::array<Vec2, 4> WorldCorners() const;
    // The axis-aligned bounding box of WorldCorners() in canvas units (x, y = top-left).
    Rect WorldRect() const;
    // The pivot's position in canvas coordinates.
    Vec2 WorldPivot() const;
    // Sum of localRotationZ of the node and its ancestors (degrees, counter-clockwise positive).
    float WorldRotationZ() const;
    // Product of localScale x/y of the node and its ancestors.
    Vec2 LossyScale() const;
    // Product of alpha of the node and its ancestors.
    float WorldAlpha() const;
    // Converts between canvas coordinates and this node's local space (origin at its pivot,
    // y up, unscaled/unrotated units).
    Vec2 LocalToCanvas(Vec2 local) const;
    Vec2 CanvasToLocal(Vec2 canvasPoint) const;
    // True when the canvas point lies inside the node's (possibly rotated) rect.
    bool ContainsCanvasPoint(Vec2 canvasPoint) const;

    // ---- Engine internals --------------------------------------------------------------------
    // 2x3 affine transform from this node's local space to world space (y up, canvas origin at
    // the bottom-left): world = (a*x + c*y + tx, b*x + d*y + ty).
    struct Affine {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
        Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    };
    Affine LocalToWorld() const;

private:
    friend class Engine;
    friend class Component;
    friend class SceneManager;
    friend struct NodeAccess;
    friend void DestroyImmediate(Node* node);

    void AttachComponent(std::unique_ptr<Component> c);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : children_) ch->template CollectInChildren<T>(out, includeInactive);
    }
    Vec2 ParentSize() const;
    Vec2 ParentRectMin() const;

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool inWorld_ = false;
    bool destroyPending_ = false;
    bool tornDown_ = false;
    bool dying_ = false;
    bool isWorldRoot_ = false;
};

// Destroys a node at the end of the frame (see Node::Destroy). Null is ignored.
void Destroy(Node* node);
// Destroys a node and its subtree now (OnDisable, OnDestroy, freed). Do not call it on a node
// whose component is currently executing; prefer Destroy.
void DestroyImmediate(Node* node);

template <typename T>
T* Component::GetComponent() const {
    return node_ ? node_->GetComponent<T>() : nullptr;
}

}  // namespace engine
