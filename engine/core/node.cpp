// Nodes: the tree (children, siblings, lookup by path), activity and deferred destroy.
#include "engine/core/node.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/log.h"
#include "engine/core/core_internal.h"
#include "engine/core/loop.h"

namespace engine {

Node::Node(std::string n) : name(std::move(n)) {}

// A node that was already torn down skips straight to freeing its storage. Otherwise the whole
// subtree is examined once here, so lifecycle callbacks can run while the tree is still intact.
Node::~Node() {
    if (!tornDown_) {
        bool anyAwake = false;
        std::vector<Node*> all;
        NodeAccess::CollectPreOrder(this, all);
        for (Node* x : all)
            for (auto& c : x->components_)
                if (c->awoken_ || c->enableCalled_ || c->startQueued_ || c->hasRoutines_)
                    anyAwake = true;
        // One component that was awoken, enabled, queued for Start or has routines is enough to
        // need the full teardown. A subtree built and dropped without lifecycle is only marked.
        if (anyAwake) {
            NodeAccess::TearDown(this);
        } else {
            for (Node* x : all) {
                // Marking descendants here makes their own destructors, run by the clear below,
                // skip this pass.
                x->tornDown_ = true;
                for (auto& c : x->components_) c->MarkDestroyed();
                x->MarkDestroyed();
            }
        }
    }
    // Children first (they may refer to this node while they go), then components.
    children_.clear();
    components_.clear();
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

Node& Node::AddChild(std::string childName) {
    return InsertChild(static_cast<int>(children_.size()), std::move(childName));
}

Node& Node::InsertChild(int index, std::string childName) {
    return Adopt(std::make_unique<Node>(std::move(childName)), index);
}

Node& Node::Adopt(std::unique_ptr<Node> child, int index) {
    if (!child) throw std::invalid_argument("Node::Adopt: null child");
    Node* raw = child.get();
    raw->parent_ = this;
    int count = static_cast<int>(children_.size());
    // Out of range means last: with 3 children, -1 and 7 both become 3.
    if (index < 0 || index > count) index = count;
    children_.insert(children_.begin() + index, std::move(child));
    // Read before RefreshFlags, so a subtree that stops being live through the move is still
    // synced.
    const bool wasLive = NodeAccess::Live(raw);
    NodeAccess::RefreshFlags(raw);
    if (wasLive || NodeAccess::Live(raw) || !raw->components_.empty() || !raw->children_.empty())
        NodeAccess::SyncSubtree(raw);
    return *raw;
}

bool Node::SetParent(Node* newParent, int index) {
    // Moving a node under its own descendant would make the subtree own itself and cut it off from
    // the root.
    if (!newParent || newParent == this || IsAncestorOf(newParent)) {
        log::Warning("SetParent of {} refused", Path());
        return false;
    }
    if (isWorldRoot_ && !parent_) {
        World* w = CurrentWorld();
        if (w && w->sceneRoot.get() == this) {
            log::Warning("the scene root {} cannot be moved", name);
            return false;
        }
    }
    // Only the order changes here, so the node is never detached and no activity is re-evaluated.
    if (newParent == parent_) {
        if (index < 0)
            SetAsLastSibling();
        else
            SetSiblingIndex(index);
        return true;
    }
    std::unique_ptr<Node> owned = NodeAccess::Detach(this);
    if (!owned) {
        log::Warning("SetParent of {} refused: a detached root is owned by its creator; use Adopt",
                     Path());
        return false;
    }
    // Cleared before Adopt, which refreshes the flags for the new place.
    isWorldRoot_ = false;
    newParent->Adopt(std::move(owned), index);
    return true;
}

// Persistent roots are numbered within the world's persistent list; the scene root and detached
// nodes are not in it and get 0.
int Node::SiblingIndex() const {
    const std::vector<std::unique_ptr<Node>>* v = nullptr;
    if (parent_)
        v = &parent_->children_;
    else if (World* w = CurrentWorld())
        v = &w->persistent;
    if (!v) return 0;
    for (std::size_t i = 0; i < v->size(); ++i)
        if ((*v)[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    std::vector<std::unique_ptr<Node>>* v = nullptr;
    if (parent_)
        v = &parent_->children_;
    else if (World* w = CurrentWorld())
        v = &w->persistent;
    if (!v || v->empty()) return;
    int cur = -1;
    for (std::size_t i = 0; i < v->size(); ++i)
        if ((*v)[i].get() == this) cur = static_cast<int>(i);
    if (cur < 0) return;
    int last = static_cast<int>(v->size()) - 1;
    // The index is the final position, counted after removal: moving A to 2 in A,B,C,D erases it
    // to B,C,D, then inserts to give B,C,A,D.
    index = std::clamp(index, 0, last);
    if (index == cur) return;
    std::unique_ptr<Node> me = std::move((*v)[cur]);
    v->erase(v->begin() + cur);
    v->insert(v->begin() + index, std::move(me));
}

// The huge index is clamped to the last position.
void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

bool Node::IsAncestorOf(const Node* other) const {
    for (const Node* n = other; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

// Empty and "." segments are skipped, so "/A//B/" equals "A/B". Going ".." above a root yields
// null and ends the search.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            cur = cur->parent_;
            continue;
        }
        const Node* next = nullptr;
        for (const auto& c : cur->children_) {
            if (c->name == seg && !c->tornDown_) {
                next = c.get();
                break;
            }
        }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

// A match nested inside an earlier child wins over a later direct child.
Node* Node::FindDescendant(std::string_view childName) const {
    for (const auto& c : children_) {
        if (c->name == childName) return c.get();
        if (Node* f = c->FindDescendant(childName)) return f;
    }
    return nullptr;
}

std::string Node::Path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The iterator test keeps the separator after an unnamed root: "" with child "Panel" gives
        // "/Panel".
        if (!out.empty() || it != chain.rbegin()) out += '/';
        out += (*it)->name;
    }
    return out;
}

// ---- Activity, components, destroy -------------------------------------------------------------

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    NodeAccess::RefreshFlags(this);
    NodeAccess::SyncSubtree(this);
}

void Node::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner and the list entry are set before syncing, because Awake and OnEnable can run
    // inside that call and look up the node or its components.
    raw->node_ = this;
    components_.push_back(std::move(c));
    NodeAccess::SyncComponent(raw);
}

void Node::Destroy() {
    if (destroyPending_ || tornDown_) return;
    destroyPending_ = true;
    World* w = CurrentWorld();
    if (!w) {
        NodeAccess::TearDown(this);
        // Resetting the detached pointer deletes this node, so no member may be touched
        // afterwards. A parentless node stays with its owner, torn down but not freed.
        if (parent_) NodeAccess::Detach(this).reset();
        return;
    }
    // Weak references let the node be freed by other means before the queue is processed.
    w->destroyQueue.push_back({Weak<Node>(this), Weak<Component>()});
}

void Destroy(Node* node) {
    if (node) node->Destroy();
}

void DestroyImmediate(Node* node) {
    if (!node) return;
    // Set first so that a Destroy call from a teardown callback returns early; a node already
    // queued is still destroyed now.
    node->destroyPending_ = true;
    NodeAccess::DestroyNow(node);
}

}  // namespace engine
