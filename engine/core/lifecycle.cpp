// The lifecycle of nodes and components: activity flags, Awake/OnEnable/OnDisable/OnDestroy in
// order, teardown and destroy, and the Update/LateUpdate passes over a tree.
#include <algorithm>

#include "engine/base/log.h"
#include "engine/core/core_internal.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"

namespace engine {

namespace {

// The label is passed as a lambda, so this call builds no string itself; that matters because
// Update comes through here for each running component in every frame.
template <typename F>
void CallComponent(Component* c, const char* what, F&& f) {
    Guarded([what, c] { return std::string(what) + " of " + NodeAccess::Describe(c); }, f);
}

}  // namespace

// Parents come before their children. TearDown relies on this for the order of its callbacks.
void NodeAccess::CollectPreOrder(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (const auto& c : n->Children()) CollectPreOrder(c.get(), out);
}

// Reads the parent's flags, so these must be up to date before the call; the recursion then
// carries them down. An active child of an inactive parent ends with activeInHierarchy_ false. A
// node without a parent keeps its inWorld_ value.
void NodeAccess::RefreshFlags(Node* n) {
    const Node* p = n->parent_;
    n->activeInHierarchy_ = n->activeSelf_ && (p ? p->activeInHierarchy_ : true);
    if (p) n->inWorld_ = p->inWorld_;
    if (p && p->dying_) n->dying_ = true;
    for (std::size_t i = 0; i < n->children_.size(); ++i) RefreshFlags(n->children_[i].get());
}

// Compares what the component should be with what it has been told, and makes just the missing
// callbacks. Each flag is set before its callback, so a nested call from inside the callback does
// not repeat it.
void NodeAccess::SyncComponent(Component* c) {
    Node* n = c->node_;
    if (!n || c->destroyed_) return;
    if (Live(n) && !c->awoken_) {
        c->awoken_ = true;
        CallComponent(c, "Awake", [&] { c->Awake(); });
    }
    if (c->destroyed_) return;
    // Asked again because Awake may have deactivated the node or moved it elsewhere.
    const bool live = Live(n);
    const bool shouldBeEnabled = live && c->enabled_ && c->awoken_;
    if (shouldBeEnabled && !c->enableCalled_) {
        c->enableCalled_ = true;
        CallComponent(c, "OnEnable", [&] { c->OnEnable(); });
        // Start is only queued here; StepFrame calls it. A component that has already started is
        // not queued when it is enabled again.
        if (!c->started_ && !c->startQueued_ && !c->destroyed_) {
            if (World* w = CurrentWorld()) {
                c->startQueued_ = true;
                w->startQueue.push_back(c);
            }
        }
    } else if (!shouldBeEnabled && c->enableCalled_) {
        c->enableCalled_ = false;
        CallComponent(c, "OnDisable", [&] { c->OnDisable(); });
    }
    // Depends on the node alone, so clearing just enabled_ leaves the component's routines
    // running.
    if (!Live(n)) StopRoutinesOf(c);
}

void NodeAccess::SyncSubtree(Node* n) {
    // Walked by index because a callback may add components, and growth of the vector would
    // invalidate iterators.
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

// Order matters: OnDisable, routines, start queue, then OnDestroy. A component that never had
// Awake gets no OnDestroy but is still marked destroyed.
void NodeAccess::TearDownComponent(Component* c) {
    if (c->destroyed_) return;
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        CallComponent(c, "OnDisable", [&] { c->OnDisable(); });
    }
    StopRoutinesOf(c);
    if (c->startQueued_) {
        // Entries are nulled, not erased, because StepFrame may be walking this queue by index
        // when a Start triggers the teardown; it skips null entries.
        if (World* w = CurrentWorld())
            for (auto& q : w->startQueue)
                if (q == c) q = nullptr;
        c->startQueued_ = false;
    }
    // OnDisable may itself have torn this component down, so the flag is tested again and set
    // before OnDestroy runs.
    if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        CallComponent(c, "OnDestroy", [&] { c->OnDestroy(); });
    }
    c->destroyed_ = true;
}

void NodeAccess::TearDown(Node* root) {
    if (root->tornDown_) return;
    std::vector<Node*> nodes;
    CollectPreOrder(root, nodes);
    // Marked before the first callback, so handlers already find the whole subtree dying.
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
        for (std::size_t i = 0; i < n->children_.size(); ++i) {
            Node* ch = n->children_[i].get();
            // A child added by a callback is missing from the list. Appending it lets this same
            // loop reach it, while the search keeps nodes from being listed twice.
            if (std::find(nodes.begin(), nodes.end(), ch) == nodes.end()) {
                ch->dying_ = true;
                nodes.push_back(ch);
            }
        }
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        Node* n = nodes[k];
        for (std::size_t i = 0; i < n->components_.size(); ++i)
            TearDownComponent(n->components_[i].get());
        // CurrentScheduler throws without an engine, hence the test.
        if (Engine::Current()) CurrentScheduler().StopOwner(n);
    }
    for (Node* n : nodes) {
        n->tornDown_ = true;
        n->activeInHierarchy_ = false;
        for (auto& c : n->components_) c->MarkDestroyed();
        n->MarkDestroyed();
    }
}

// Takes the owning pointer out of the parent's list or the persistent list and hands it to the
// caller, who decides the node's lifetime. The result is null when neither list holds the node.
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
            // UpdateTree skips nodes with a pending destroy, so leaving this set would stop
            // updates for the whole scene.
            n->destroyPending_ = false;
            return;
        }
    }
    // Teardown comes before Detach so that OnDisable and OnDestroy can still reach the parent.
    TearDown(n);
    std::unique_ptr<Node> owned = Detach(n);
    owned.reset();  // frees the subtree (a detached root owned elsewhere stays allocated)
}

void NodeAccess::DestroyComponentNow(Component* c) {
    // A destroyed component that still has a node goes on, because it must yet be removed from
    // that node's list.
    if (c->destroyed_ && !c->node_) return;
    TearDownComponent(c);
    c->MarkDestroyed();
    if (Node* n = c->node_) {
        auto& v = n->components_;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it->get() == c) {
                // Holds the component until its slot is erased, so its destructor runs when the
                // list is consistent again.
                std::unique_ptr<Component> owned = std::move(*it);
                v.erase(it);
                break;
            }
        }
    }
}

// Serves both passes, parents before children. Components still waiting for Start are passed over.
void NodeAccess::UpdateTree(Node* n, float dt, bool late) {
    if (!n->activeInHierarchy_ || n->destroyPending_ || n->tornDown_) return;
    for (std::size_t i = 0; i < n->components_.size(); ++i) {
        Component* c = n->components_[i].get();
        if (c->started_ && c->enableCalled_ && !c->destroyPending_) {
            CallComponent(c, late ? "LateUpdate" : "Update", [c, dt, late] {
                if (late)
                    c->LateUpdate(dt);
                else
                    c->Update(dt);
            });
        }
        // The callback may have deactivated or destroyed this node; its remaining components and
        // its children are then skipped for this pass.
        if (!n->activeInHierarchy_ || n->destroyPending_) return;
    }
    for (std::size_t i = 0; i < n->children_.size(); ++i)
        UpdateTree(n->children_[i].get(), dt, late);
}

std::unique_ptr<Node> NodeAccess::MakeWorldRoot(std::string name) {
    auto root = std::make_unique<Node>(std::move(name));
    root->Stretch();
    root->isWorldRoot_ = true;
    // Stays out of the world until the caller sets it. ApplySceneLoad runs the scene's builder
    // first, so Awake comes once the tree is complete.
    root->inWorld_ = false;
    return root;
}

}  // namespace engine
