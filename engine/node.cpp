// Nodes: tree, activity and lifecycle, deferred destroy, rect transform.
#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core_internal.h"
#include "engine/log.h"
#include "engine/loop.h"

namespace engine {

namespace {

std::string Describe(const Component* c) {
    std::string s = c->TypeName();
    if (c->node()) s += " on " + c->node()->Path();
    return s;
}

template <typename F>
void CallComponent(Component* c, const char* what, F&& f) {
    // The description is passed as a lambda, so its path string is built only if Guarded asks for
    // it.
    Guarded([&] { return std::string(what) + " of " + Describe(c); }, f);
}

}  // namespace

// ---- Component ---------------------------------------------------------------------------------

Component::~Component() {
    // hasRoutines_ means that a routine was started at some time, not that one still runs. Without
    // a current engine there is no scheduler to ask.
    if (hasRoutines_ && Engine::Current()) CurrentScheduler().StopOwner(this);
}

void Component::SetEnabled(bool enabled) {
    // An unchanged value returns early; a real change runs OnEnable or OnDisable inside this call
    // if the node is live.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    NodeAccess::SyncComponent(this);
}

bool Component::IsActiveAndEnabled() const {
    // The component's own destroyPending_ is not looked at, so one that waits in the destroy queue
    // can still count as active.
    return enabled_ && node_ && NodeAccess::Live(node_) && !destroyed_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // enabled_ is not tested here: a disabled component on a live node may start routines.
    if (!node_ || !NodeAccess::Live(node_) || destroyed_) {
        log::Warning("routine couldn't be started because {} is inactive", Describe(this));
        return {};
    }
    hasRoutines_ = true;
    return CurrentScheduler().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) {
    if (Engine::Current()) CurrentScheduler().Stop(handle);
}

void Component::StopAllRoutines() {
    if (hasRoutines_ && Engine::Current()) CurrentScheduler().StopOwner(this);
}

DelayHandle Component::Delay(int ms, std::function<void()> fn) {
    return engine::Delay(ms, std::move(fn), this);
}

// Destruction is deferred: the component is only flagged and queued, so a hook may destroy its own
// component and go on running. Without a world there is no queue, and the component goes at once.
// A second call does nothing.
void Destroy(Component* c) {
    if (!c || c->destroyPending_ || c->destroyed_) return;
    c->destroyPending_ = true;
    World* w = CurrentWorld();
    if (!w) {
        NodeAccess::DestroyComponentNow(c);
        return;
    }
    // An entry fills one side of the pair, the node or the component, and leaves the other empty.
    w->destroyQueue.push_back({Weak<Node>(), Weak<Component>(c)});
}

void NodeAccess::StopRoutinesOf(Component* c) {
    if (c->hasRoutines_ && Engine::Current()) CurrentScheduler().StopOwner(c);
}

// ---- Lifecycle ---------------------------------------------------------------------------------

void NodeAccess::RefreshFlags(Node* n) {
    // Parents are handled before children because each node reads its parent's fresh flags. No
    // hook runs here, so the whole subtree is consistent before SyncSubtree calls the first one. A
    // root keeps its own inWorld_, and dying_ is only ever passed down, not cleared.
    const Node* p = n->parent_;
    n->activeInHierarchy_ = n->activeSelf_ && (p ? p->activeInHierarchy_ : true);
    if (p) n->inWorld_ = p->inWorld_;
    if (p && p->dying_) n->dying_ = true;
    for (std::size_t i = 0; i < n->children_.size(); ++i) RefreshFlags(n->children_[i].get());
}

// Brings the hooks called so far in line with the current flags, so calling it again without a
// change calls no hook. Awake comes once, when the node is first live, even if the component is
// disabled.
void NodeAccess::SyncComponent(Component* c) {
    Node* n = c->node_;
    if (!n || c->destroyed_) return;
    if (Live(n) && !c->awoken_) {
        c->awoken_ = true;
        CallComponent(c, "Awake", [&] { c->Awake(); });
    }
    if (c->destroyed_) return;
    // Awake may have switched the node or the component off, so both are read again after it.
    const bool live = Live(n);
    const bool shouldBeEnabled = live && c->enabled_ && c->awoken_;
    if (shouldBeEnabled && !c->enableCalled_) {
        // Set before the hook runs, so that a nested sync from inside OnEnable does not call it a
        // second time.
        c->enableCalled_ = true;
        CallComponent(c, "OnEnable", [&] { c->OnEnable(); });
        if (!c->started_ && !c->startQueued_ && !c->destroyed_) {
            if (World* w = CurrentWorld()) {
                // Keeps a component that is switched off and on again before its start from
                // entering the queue twice.
                c->startQueued_ = true;
                w->startQueue.push_back(c);
            }
        }
    } else if (!shouldBeEnabled && c->enableCalled_) {
        c->enableCalled_ = false;
        CallComponent(c, "OnDisable", [&] { c->OnDisable(); });
    }
    // Routines stop when the node is no longer live; disabling only the component leaves them
    // running.
    if (!Live(n)) StopRoutinesOf(c);
}

void NodeAccess::SyncSubtree(Node* n) {
    // The size is read again on each turn because a hook may add components. Those were already
    // synced when attached, and syncing them again is harmless.
    for (std::size_t i = 0; i < n->components_.size(); ++i) SyncComponent(n->components_[i].get());
    if (n->children_.empty()) return;
    // A component's Awake or OnEnable may move a child away (DontDestroyOnLoad, SetParent) or
    // reorder the children; walking the list by index would then skip the sibling that slid into
    // the freed place. Walk the children as they were, each one still under this node.
    std::vector<Weak<Node>> children;
    children.reserve(n->children_.size());
    for (const auto& ch : n->children_) children.emplace_back(ch.get());
    for (const auto& weak : children) {
        Node* ch = weak.get();
        if (ch && ch->parent_ == n) SyncSubtree(ch);
    }
}

namespace {
void CollectPreOrder(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (const auto& c : n->Children()) CollectPreOrder(c.get(), out);
}
}  // namespace

// Runs the closing hooks and cuts the component's ties to the scheduler and the start queue, but
// frees nothing. OnDestroy is called only if Awake was.
void NodeAccess::TearDownComponent(Component* c) {
    if (c->destroyed_) return;
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        CallComponent(c, "OnDisable", [&] { c->OnDisable(); });
    }
    StopRoutinesOf(c);
    if (c->startQueued_) {
        // The queue holds raw pointers, which would dangle once the component is freed. Entries
        // are nulled in place, so the others keep their positions, and readers of the queue have
        // to expect null.
        if (World* w = CurrentWorld())
            for (auto& q : w->startQueue)
                if (q == c) q = nullptr;
        c->startQueued_ = false;
    }
    if (c->awoken_ && !c->destroyed_) {
        // Set ahead of the hook, so a nested teardown returns at once instead of calling OnDestroy
        // again.
        c->destroyed_ = true;
        CallComponent(c, "OnDestroy", [&] { c->OnDestroy(); });
    }
    c->destroyed_ = true;
}

// Ends the life of a whole subtree without freeing it; the memory belongs to the caller or to
// Detach's result. Every node is marked dying before the first hook, so no hook sees a half-marked
// tree.
void NodeAccess::TearDown(Node* root) {
    if (root->tornDown_) return;
    std::vector<Node*> nodes;
    CollectPreOrder(root, nodes);
    for (Node* n : nodes) n->dying_ = true;
    // OnDisable for everything first, then OnDestroy (components added meanwhile are included).
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        Node* n = nodes[k];
        for (std::size_t i = 0; i < n->components_.size(); ++i) {
            Component* c = n->components_[i].get();
            if (c->enableCalled_ && !c->destroyed_) {
                c->enableCalled_ = false;
                CallComponent(c, "OnDisable", [&] { c->OnDisable(); });
            }
        }
        // Children that a hook added during this pass are appended to the list, so the outer loop
        // and the passes below reach them too.
        for (std::size_t i = 0; i < n->children_.size(); ++i) {
            Node* ch = n->children_[i].get();
            if (std::find(nodes.begin(), nodes.end(), ch) == nodes.end()) {
                ch->dying_ = true;
                nodes.push_back(ch);
            }
        }
    }
    // TearDownComponent also disables what was enabled after the first pass went by, then calls
    // OnDestroy. Routines owned by the node itself are stopped after those of its components.
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        Node* n = nodes[k];
        for (std::size_t i = 0; i < n->components_.size(); ++i)
            TearDownComponent(n->components_[i].get());
        if (Engine::Current()) CurrentScheduler().StopOwner(n);
    }
    // Nodes are marked torn down only after all hooks have run, so Find still reaches them from
    // inside OnDestroy.
    for (Node* n : nodes) {
        n->tornDown_ = true;
        n->activeInHierarchy_ = false;
        for (auto& c : n->components_) c->MarkDestroyed();
        n->MarkDestroyed();
    }
}

// Hands the owning pointer to the caller, taken from the parent's children or from the persistent
// roots. The result is null for a root that neither list holds, such as the scene root or one kept
// by its creator. Activity flags stay as they were until Adopt refreshes them.
std::unique_ptr<Node> NodeAccess::Detach(Node* n) {
    std::unique_ptr<Node> owned;
    if (Node* p = n->parent_) {
        auto& v = p->children_;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->get() == n) {
                owned = std::move(*it);
                v.erase(it);
                break;
            }
        }
        n->parent_ = nullptr;
    } else if (World* w = CurrentWorld()) {
        auto& v = w->persistent;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->get() == n) {
                owned = std::move(*it);
                v.erase(it);
                break;
            }
        }
    }
    return owned;
}

void NodeAccess::DestroyNow(Node* n) {
    if (n->tornDown_) return;
    if (n->isWorldRoot_ && !n->parent_) {
        World* w = CurrentWorld();
        if (w && w->sceneRoot.get() == n) {
            log::Warning("the scene root {} cannot be destroyed; load another scene", n->name);
            // Destroy had set this flag. Left on, UpdateTree would skip the scene root and
            // everything below it.
            n->destroyPending_ = false;
            return;
        }
    }
    // Teardown precedes detaching so that the hooks still see the node under its parent, with its
    // full path.
    TearDown(n);
    std::unique_ptr<Node> owned = Detach(n);
    owned.reset();  // frees the subtree (a detached root owned elsewhere stays allocated)
}

void NodeAccess::DestroyComponentNow(Component* c) {
    if (c->destroyed_ && !c->node_) return;
    TearDownComponent(c);
    c->MarkDestroyed();
    if (Node* n = c->node_) {
        auto& v = n->components_;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->get() == c) {
                // Ownership moves out before the erase, so the component's destructor runs when
                // the list is whole again.
                std::unique_ptr<Component> owned = std::move(*it);
                v.erase(it);
                break;
            }
        }
    }
}

// Visits a node's components, then its children, and skips whole branches that are inactive or
// about to be destroyed. With late set it runs LateUpdate instead of Update. An exception is
// logged and costs only that one call; the next component still runs.
void NodeAccess::UpdateTree(Node* n, float dt, bool late) {
    if (!n->activeInHierarchy_ || n->destroyPending_ || n->tornDown_) return;
    for (std::size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        // A component enabled this frame is passed over until its start has been run from the
        // queue.
        if (c->started_ && c->enableCalled_ && !c->destroyPending_) {
            try {
                if (late)
                    c->LateUpdate(dt);
                else
                    c->Update(dt);
            } catch (const std::exception& e) {
                log::Error("exception in {} of {}: {}", late ? "LateUpdate" : "Update", Describe(c),
                           e.what());
            } catch (...) {
                log::Error("exception in {} of {}: unknown", late ? "LateUpdate" : "Update",
                           Describe(c));
            }
        }
        // The call just made may have switched off or destroyed this node; its remaining
        // components and its children are then left out.
        if (!n->activeInHierarchy_ || n->destroyPending_) return;
    }
    for (std::size_t i = 0; i < n->children_.size(); ++i)
        UpdateTree(n->children_[i].get(), dt, late);
}

std::unique_ptr<Node> NodeAccess::MakeWorldRoot(std::string name) {
    auto root = std::make_unique<Node>(std::move(name));
    root->Stretch();
    root->isWorldRoot_ = true;
    // RefreshFlags copies this value down to nodes as they are added, so whoever sets it later
    // must refresh the subtree as well.
    root->inWorld_ = false;
    return root;
}

// ---- Node: tree --------------------------------------------------------------------------------

Node::Node(std::string n) : name(std::move(n)) {}

Node::~Node() {
    // A node freed without a prior teardown gets one here. The full version with hooks is needed
    // only if some component in the subtree was woken, enabled, queued or given a routine;
    // otherwise marking is enough. Either way the descendants are marked too, so their own
    // destructors skip this block.
    if (!tornDown_) {
        bool anyAwake = false;
        std::vector<Node*> all;
        CollectPreOrder(this, all);
        for (Node* x : all)
            for (auto& c : x->components_)
                if (c->awoken_ || c->enableCalled_ || c->startQueued_ || c->hasRoutines_)
                    anyAwake = true;
        if (anyAwake) {
            NodeAccess::TearDown(this);
        } else {
            for (Node* x : all) {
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
    // Any index outside the list means append: with 3 children, both -1 and 7 become 3.
    if (index < 0 || index > count) index = count;
    children_.insert(children_.begin() + index, std::move(child));
    // Read before the refresh, because a node moving from a live place to one that is not live
    // still needs its OnDisable.
    const bool wasLive = NodeAccess::Live(raw);
    NodeAccess::RefreshFlags(raw);
    // Only a bare node, without components or children and not live before or after, can skip the
    // sync.
    if (wasLive || NodeAccess::Live(raw) || !raw->components_.empty() || !raw->children_.empty())
        NodeAccess::SyncSubtree(raw);
    return *raw;
}

// Anchors, offsets and scale are left untouched, so the node is laid out anew against the new
// parent and may change its place on the canvas. Moving under itself or a descendant is refused,
// as it would form a cycle.
bool Node::SetParent(Node* newParent, int index) {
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
    // Same parent: only the order changes, and no hook is called.
    if (newParent == parent_) {
        if (index < 0)
            SetAsLastSibling();
        else
            SetSiblingIndex(index);
        return true;
    }
    // Detach does not sync, so the one sync comes in Adopt below. A move between two live parents
    // therefore calls neither OnDisable nor OnEnable.
    std::unique_ptr<Node> owned = NodeAccess::Detach(this);
    if (!owned) {
        log::Warning("SetParent of {} refused: a detached root is owned by its creator; use Adopt",
                     Path());
        return false;
    }
    isWorldRoot_ = false;
    newParent->Adopt(std::move(owned), index);
    return true;
}

// Persistent roots count their place in the world's list. A node found in no list also gets 0, so
// 0 does not prove that it comes first.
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
    // The index is the final position, counted after the node has been taken out: in A B C D,
    // moving A to 2 gives B C A D.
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
    // The walk starts at the given node, so a node counts as its own ancestor; SetParent relies on
    // this to keep cycles out.
    for (const Node* n = other; n; n = n->parent_)
        if (n == this) return true;
    return false;
}

// Follows a path relative to this node: "../b//c" goes to the parent, then to its child b, then to
// c. Empty segments and "." are skipped, so a leading slash does not lead to the root, and an
// empty path gives this node. Going above the root or missing a name gives null.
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

// Searches depth first, in child order: a match deep under an earlier child wins over a direct
// child further along. The node itself is not considered.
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
        // Testing the position as well as the text keeps the separator after a root whose name is
        // empty.
        if (!out.empty() || it != chain.rbegin()) out += '/';
        out += (*it)->name;
    }
    return out;
}

// ---- Node: activity, components, destroy -------------------------------------------------------

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Flags of the whole subtree are settled before any hook runs, so an Awake that looks at a
    // sibling's children sees their new state.
    NodeAccess::RefreshFlags(this);
    NodeAccess::SyncSubtree(this);
}

void Node::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner must be set before the sync, since on a live node Awake and OnEnable run before
    // this function returns.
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
        // This frees the node itself, so no member may be touched afterwards. A root without a
        // parent is only torn down, and its owner still holds the memory.
        if (parent_) NodeAccess::Detach(this).reset();
        return;
    }
    w->destroyQueue.push_back({Weak<Node>(this), Weak<Component>()});
}

void Destroy(Node* node) {
    if (node) node->Destroy();
}

// Does not wait for the queue: unless the node is the refused scene root or a root owned
// elsewhere, pointers into the subtree dangle when this returns.
void DestroyImmediate(Node* node) {
    if (!node) return;
    node->destroyPending_ = true;
    NodeAccess::DestroyNow(node);
}

// ---- Node: rect transform ----------------------------------------------------------------------

void Node::Stretch() {
    // Anchors on opposite corners with no size difference make the rect equal to the parent's,
    // whatever size that takes.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

Vec2 Node::OffsetMin() const { return anchoredPosition - sizeDelta.Scaled(pivot); }
Vec2 Node::OffsetMax() const {
    return anchoredPosition + sizeDelta.Scaled(Vec2{1 - pivot.x, 1 - pivot.y});
}

void Node::SetOffsetMin(Vec2 v) {
    // The opposite corner is read first, because it depends on the two fields changed below. With
    // offsets -30 and 70, setting the lower one to 0 gives size 70 and position 35, and the upper
    // one stays 70.
    Vec2 max = OffsetMax();
    sizeDelta = max - v;
    anchoredPosition = v + sizeDelta.Scaled(pivot);
}

void Node::SetOffsetMax(Vec2 v) {
    Vec2 min = OffsetMin();
    sizeDelta = v - min;
    anchoredPosition = min + sizeDelta.Scaled(pivot);
}

// Solves RectSize for sizeDelta: anchors 0 and 1 in a parent 800 wide need -200 to reach 600. Axis
// 0 is x, any other value is y.
void Node::SetSizeWithCurrentAnchors(int axis, float size) {
    Vec2 ps = ParentSize();
    if (axis == 0)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * ps.x;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * ps.y;
}

Vec2 Node::ParentSize() const {
    // The recursion through RectSize ends at the root, which is measured against the canvas.
    // Nothing is cached, so a change in any ancestor shows at once.
    return parent_ ? parent_->RectSize() : Vec2{canvas::kWidth, canvas::kHeight};
}

Vec2 Node::ParentRectMin() const {
    if (!parent_) return {0, 0};
    Vec2 ps = parent_->RectSize();
    // Local space has its origin at the pivot and y upward, so this is the parent's lower left
    // corner seen from its pivot.
    return {-parent_->pivot.x * ps.x, -parent_->pivot.y * ps.y};
}

Vec2 Node::RectSize() const {
    Vec2 ps = ParentSize();
    return {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
}

Rect Node::LocalRect() const {
    Vec2 s = RectSize();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

namespace {
// Quarter turns take exact values from a table, because sin and cos of a rounded pi leave tiny
// errors that would tilt straight edges. For -90, k is -1, becomes 3 and gives sine -1 and cosine
// 0.
void SinCosDeg(float deg, double& s, double& c) {
    double q = deg / 90.0;
    double r = std::round(q);
    if (std::fabs(q - r) < 1e-9) {
        long k = static_cast<long>(r) % 4;
        // The remainder keeps the sign of the dividend, so negative turns are shifted into 0 to 3.
        if (k < 0) k += 4;
        static const double kS[4] = {0, 1, 0, -1};
        static const double kC[4] = {1, 0, -1, 0};
        s = kS[k];
        c = kC[k];
        return;
    }
    double rad = deg * 3.14159265358979323846 / 180.0;
    s = std::sin(rad);
    c = std::cos(rad);
}
}  // namespace

// Builds the map from this node's local space to the world, y upward: scale, then rotate, then
// move to the anchored position, then apply the parent's map.
Node::Affine Node::LocalToWorld() const {
    Vec2 ps = ParentSize();
    Vec2 prmin = ParentRectMin();
    Vec2 amin{prmin.x + anchorMin.x * ps.x, prmin.y + anchorMin.y * ps.y};
    Vec2 amax{prmin.x + anchorMax.x * ps.x, prmin.y + anchorMax.y * ps.y};
    // The pivot picks a point between the anchors, and anchoredPosition counts from there. In a
    // parent 800 wide with pivot 0.5, anchors 0.25 and 0.75 lie at -200 and 200, and a pivot of
    // 0.5 gives 0.
    Vec2 ref{amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
    Vec2 pos = ref + anchoredPosition;
    double s, c;
    SinCosDeg(localRotationZ, s, c);
    Affine l;
    l.a = static_cast<float>(c * localScale.x);
    l.b = static_cast<float>(s * localScale.x);
    l.c = static_cast<float>(-s * localScale.y);
    l.d = static_cast<float>(c * localScale.y);
    l.tx = pos.x;
    l.ty = pos.y;
    if (!parent_) return l;
    Affine p = parent_->LocalToWorld();
    Affine m;
    // The parent's matrix stands on the left, so a point passes through this node's own transform
    // first.
    m.a = p.a * l.a + p.c * l.b;
    m.b = p.b * l.a + p.d * l.b;
    m.c = p.a * l.c + p.c * l.d;
    m.d = p.b * l.c + p.d * l.d;
    m.tx = p.a * l.tx + p.c * l.ty + p.tx;
    m.ty = p.b * l.tx + p.d * l.ty + p.ty;
    return m;
}

namespace {
// Flips between y upward and y downward; applying it twice gives the same point back.
Vec2 WorldToCanvas(Vec2 w) { return {w.x, canvas::kHeight - w.y}; }
}  // namespace

std::array<Vec2, 4> Node::WorldCorners() const {
    Affine m = LocalToWorld();
    Rect r = LocalRect();
    Vec2 mn{r.x, r.y}, mx{r.x + r.w, r.y + r.h};
    // The order is lower left, upper left, upper right, lower right, as named in the node's own
    // unrotated space.
    return {WorldToCanvas(m.Apply({mn.x, mn.y})), WorldToCanvas(m.Apply({mn.x, mx.y})),
            WorldToCanvas(m.Apply({mx.x, mx.y})), WorldToCanvas(m.Apply({mx.x, mn.y}))};
}

// The upright box around the four corners, so a rotated node gets a larger one: a 100 by 100
// square turned by 45 degrees gives about 141 by 141.
Rect Node::WorldRect() const {
    auto c = WorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 Node::WorldPivot() const {
    Affine m = LocalToWorld();
    // The pivot is the local origin, so the translation alone is its position.
    return WorldToCanvas({m.tx, m.ty});
}

float Node::WorldRotationZ() const {
    float r = 0;
    // A plain sum in degrees, not reduced to one turn.
    for (const Node* n = this; n; n = n->parent_) r += n->localRotationZ;
    return r;
}

Vec2 Node::LossyScale() const {
    Vec2 s{1, 1};
    // Factors multiply per axis, without regard to rotations between the levels.
    for (const Node* n = this; n; n = n->parent_) s = s.Scaled({n->localScale.x, n->localScale.y});
    return s;
}

float Node::WorldAlpha() const {
    float a = 1;
    for (const Node* n = this; n; n = n->parent_) a *= n->alpha;
    return a;
}

Vec2 Node::LocalToCanvas(Vec2 local) const { return WorldToCanvas(LocalToWorld().Apply(local)); }

Vec2 Node::CanvasToLocal(Vec2 p) const {
    Affine m = LocalToWorld();
    Vec2 w{p.x, canvas::kHeight - p.y};
    float det = m.a * m.d - m.b * m.c;
    // A scale of 0 leaves no inverse. Infinity lies outside every finite rect, so
    // ContainsCanvasPoint then answers false.
    if (std::fabs(det) < 1e-12f) return {INFINITY, INFINITY};
    float dx = w.x - m.tx, dy = w.y - m.ty;
    return {(m.d * dx - m.c * dy) / det, (-m.b * dx + m.a * dy) / det};
}

bool Node::ContainsCanvasPoint(Vec2 p) const {
    Vec2 l = CanvasToLocal(p);
    Rect r = LocalRect();
    // A negative size swaps the edges, so they are sorted first. The upper edges are excluded
    // below, so of two nodes that touch, only one claims a point on the shared edge.
    float x0 = std::min(r.x, r.x + r.w), x1 = std::max(r.x, r.x + r.w);
    float y0 = std::min(r.y, r.y + r.h), y1 = std::max(r.y, r.y + r.h);
    return l.x >= x0 && l.x < x1 && l.y >= y0 && l.y < y1;
}

}  // namespace engine
