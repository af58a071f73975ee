#pragma once
// Internals of the engine core shared by its .cpp files (not part of the public API).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"

namespace engine {

struct World {
    std::unique_ptr<Node> sceneRoot;
    std::string sceneName;
    std::vector<std::unique_ptr<Node>> persistent;
    std::vector<Component*> startQueue;
    struct DestroyEntry {
        Weak<Node> node;
        Weak<Component> component;
    };
    std::vector<DestroyEntry> destroyQueue;
    std::string pendingScene;
    bool hasPendingScene = false;
    double lastLoadTime = 0;
    long long lastLoadFrame = 0;
    Event<const std::string&> onSceneLoaded;
};

// Lifecycle helpers with access to Node's and Component's internals.
struct NodeAccess {
    // "<TypeName> on <path>", for log lines about a component.
    static std::string Describe(const Component* c);
    // n and its subtree, depth-first in sibling order.
    static void CollectPreOrder(Node* n, std::vector<Node*>& out);
    static bool Live(const Node* n) {
        return n->inWorld_ && n->activeInHierarchy_ && !n->tornDown_ && !n->dying_;
    }
    // Recomputes activeInHierarchy_/inWorld_ below (and including) n from its parent.
    static void RefreshFlags(Node* n);
    // Brings every component in the subtree in line with its node's state (Awake, OnEnable,
    // OnDisable, start queue, routines stopped on inactive nodes).
    static void SyncSubtree(Node* n);
    static void SyncComponent(Component* c);
    static void StopRoutinesOf(Component* c);
    // OnDisable + OnDestroy for the subtree, routines stopped, Weak null; does not free.
    static void TearDown(Node* n);
    static void TearDownComponent(Component* c);
    // Destroys now: tears down and frees (detaching from the parent or the persistent roots).
    static void DestroyNow(Node* n);
    static void DestroyComponentNow(Component* c);
    static void UpdateTree(Node* n, float dt, bool late);
    static std::unique_ptr<Node> MakeWorldRoot(std::string name);
    static void SetInWorld(Node* root, bool inWorld) { root->inWorld_ = inWorld; }
    static std::unique_ptr<Node> Detach(Node* n);
};

// The scheduler of routines, delays and tweens.
class TweenSystem;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    // Routines.
    RoutineHandle Start(Routine routine, const Object* owner);
    void Stop(RoutineHandle h);
    void StopOwner(const Object* owner);
    bool Running(RoutineHandle h) const;
    std::size_t RunningCount() const { return running_; }
    void RoutinePass();
    void EndOfFramePass();
    // Frees the frames of finished or stopped routines (safe points only).
    void Cleanup();

    // Delays.
    DelayHandle AddDelay(int ms, std::function<void()> fn, const Object* owner);
    void CancelDelay(DelayHandle h);
    bool DelayActive(DelayHandle h) const;
    void DelayPass();

    TweenSystem& tweens() { return *tweens_; }

    // When the scheduler next has work, seen from the end of a frame: true when something is
    // due in the next frame; otherwise the earliest wake time of timed routines and delays on
    // game time (`gameWake`) and on unscaled time (`realWake`), infinity for none.
    bool DueNextFrame(double* gameWake, double* realWake) const;

    // Destroys everything (engine teardown).
    void Clear();

    bool inEndOfFramePass = false;
    bool inFrame = false;

private:
    detail::Task* Lookup(RoutineHandle h) const;
    void Resume(detail::Task& t);
    void Free(detail::Task& t);
    bool Due(const detail::Task& t) const;

    std::vector<std::unique_ptr<detail::Task>> tasks_;
    std::vector<std::uint32_t> freeTasks_;
    std::size_t running_ = 0;
    int executing_ = 0;

    struct DelayRec {
        std::function<void()> fn;
        std::shared_ptr<detail::LifeToken> ownerLife;
        bool hasOwner = false;
        bool active = false;
        long long wakeFrame = 0;
        double wakeTime = 0;
        std::uint32_t generation = 1;
    };
    std::vector<DelayRec> delays_;
    std::vector<std::uint32_t> freeDelays_;
    std::size_t activeDelays_ = 0;

    TweenSystem* tweens_ = nullptr;  // owned (MakeTweenSystem / DestroyTweenSystem)
};

// The scheduler of the live engine (throws std::logic_error when there is none).
Scheduler& CurrentScheduler();
World* CurrentWorld();

// The registered builder of a scene, or an empty function.
SceneBuilder FindSceneBuilder(const std::string& name);

void TweenPass(TweenSystem& ts, double dt, double unscaledDt);
// True when a playing tween may change something drawn (or call something) in the next frame.
// Otherwise the seconds of game time and of real time (ignoring the time scale) until the next
// playing tween does: a tween of a node that is not active in the tree changes nothing drawn,
// and wakes the loop only for its callbacks and its end (infinity when none).
bool TweensDue(const TweenSystem& ts, double* gameSeconds, double* realSeconds);
void ClearTweens(TweenSystem& ts);
TweenSystem* MakeTweenSystem();
void DestroyTweenSystem(TweenSystem* ts);

}  // namespace engine
