// Components: the enabled flag, routines and delays owned by a component, and its destroy.
#include "engine/core/component.h"

#include "engine/base/log.h"
#include "engine/core/core_internal.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"

namespace engine {

std::string NodeAccess::Describe(const Component* c) {
    std::string s = c->TypeName();
    if (c->node()) s += " on " + c->node()->Path();
    return s;
}

// CurrentScheduler throws without a live engine, and a throw from a destructor would end the
// program, hence the check of Engine::Current first.
Component::~Component() {
    if (hasRoutines_ && Engine::Current()) CurrentScheduler().StopOwner(this);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    NodeAccess::SyncComponent(this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && node_ && NodeAccess::Live(node_) && !destroyed_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // enabled_ is not tested: a disabled component on a live node can still start routines.
    if (!node_ || !NodeAccess::Live(node_) || destroyed_) {
        log::Warning("routine couldn't be started because {} is inactive",
                     NodeAccess::Describe(this));
        return {};
    }
    // Set before Start, which runs the routine at once up to its first suspension; a
    // StopAllRoutines called from in there needs the flag.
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

void Destroy(Component* c) {
    // destroyPending_ keeps a second call from queueing the component twice.
    if (!c || c->destroyPending_ || c->destroyed_) return;
    c->destroyPending_ = true;
    World* w = CurrentWorld();
    // With no world there is no queue to wait in, so the component is destroyed at once and c must
    // not be used afterwards.
    if (!w) {
        NodeAccess::DestroyComponentNow(c);
        return;
    }
    w->destroyQueue.push_back({Weak<Node>(), Weak<Component>(c)});
}

void NodeAccess::StopRoutinesOf(Component* c) {
    if (c->hasRoutines_ && Engine::Current()) CurrentScheduler().StopOwner(c);
}

}  // namespace engine
