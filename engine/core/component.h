#pragma once
// Components: behaviour attached to a Node, called through a fixed lifecycle.
//
// Order, for a component on a node that is (or becomes) active in hierarchy inside the engine's
// world (a scene root or a persistent root):
//   Awake      once, when the component is added to an active node (inside AddComponent), or
//              when its node first becomes active in hierarchy. Runs even when not enabled.
//   OnEnable   right after Awake when enabled, and again on each reactivation (SetActive(true)
//              on the node or an ancestor, SetEnabled(true)).
//   Start      once, in the start pass of the frame before its first Update (so a component
//              added during frame F starts in frame F+1), only while enabled and active.
//   Update     every frame while enabled and active in hierarchy (after Start).
//   LateUpdate every frame after all Updates, routines and tweens.
//   OnDisable  on deactivation (node or ancestor inactive, SetEnabled(false)), and before
//              OnDestroy when it was enabled.
//   OnDestroy  last, when it or its node is destroyed (only if Awake ran).
// During a scene build the lifecycle waits until the builder returns; then the whole tree gets
// Awake/OnEnable in tree order, so builders can wire every field first. To
// wire fields of a runtime-built subtree before Awake, build it under an inactive node and
// activate it afterwards.
//
// An exception thrown by a lifecycle function is caught, logged as an error, and the frame goes
// on.
#include <cstdint>
#include <functional>

#include "engine/core/routine.h"
#include "engine/core/weak.h"

namespace engine {

class Node;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void LateUpdate(float /*dt*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The class name shown in the automation tree dump; see NARVO_COMPONENT.
    virtual const char* TypeName() const { return "Component"; }

    // The node this component is attached to (never null once added).
    Node* node() const { return node_; }
    // The component's own enabled flag; SetEnabled runs OnEnable/OnDisable as needed.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its node active in hierarchy in the world.
    bool IsActiveAndEnabled() const;
    // True once Destroy was called on it (or its node); the object lives until the end of the
    // frame.
    bool IsDestroyPending() const { return destroyPending_; }

    // Starts a routine owned by this component (runs it up to its first suspension at once).
    // Fails (empty handle, warning logged) when the node is not active in hierarchy.
    RoutineHandle StartRoutine(Routine routine);
    // Stops one routine of this component.
    void StopRoutine(RoutineHandle handle);
    // Stops all routines of this component.
    void StopAllRoutines();
    // A delay owned by this component (dropped when it is destroyed).
    DelayHandle Delay(int ms, std::function<void()> fn);

    // Shortcuts to the node's components.
    template <typename T>
    T* GetComponent() const;

    // Lifecycle state (read-only, for tests and tools).
    bool Awoken() const { return awoken_; }
    bool Started() const { return started_; }

private:
    friend class Node;
    friend class Engine;
    friend struct ComponentAccess;
    friend struct NodeAccess;
    friend struct PassAccess;
    friend void Destroy(Component* component);

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;    // OnDestroy ran (or teardown done)
    bool hasRoutines_ = false;  // StartRoutine succeeded at least once
    // What the passes over the tree found this component to be (engine/gfx/ui_pass.cpp), found once
    // per component: a class does not change.
    mutable std::uint8_t passKind_ = 0;
};

// Destroys a component at the end of the frame (OnDisable, OnDestroy, then it is removed).
void Destroy(Component* component);

}  // namespace engine

// Place in the public part of a component class: defines TypeName() as the class name.
#define NARVO_COMPONENT(ClassName) \
public:                            \
    const char* TypeName() const override { return #ClassName; }
