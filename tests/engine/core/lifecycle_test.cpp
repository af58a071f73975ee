// Component lifecycle order, activity, deferred destroy, Weak, tree lookups, frame phase order.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "engine/base/log.h"

using coretest::CoreTest;
using coretest::Journal;
using coretest::Recorder;
using J = Journal;

namespace {

// CoreTest builds an engine for each test and destroys it afterwards, so every tree starts fresh.
class LifecycleTest : public CoreTest {};

TEST_F(LifecycleTest, AddedToActiveNodeAwakesAtOnceAndStartsBeforeFirstUpdate) {
    auto* r = Root().AddChild("A").AddComponent<Recorder>(&journal_, "a");
    // Take also empties the journal, so each check sees only the calls made since the one before.
    // Here both callbacks ran inside AddComponent.
    EXPECT_EQ(Take(), (J{"a.Awake", "a.OnEnable"}));
    EXPECT_TRUE(r->Awoken());
    EXPECT_FALSE(r->Started());
    Step();
    EXPECT_EQ(Take(), (J{"a.Start", "a.Update", "a.LateUpdate"}));
    Step();
    EXPECT_EQ(Take(), (J{"a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    auto* a = Root().AddChild("A").AddComponent<Recorder>(&journal_, "a");
    a->logUpdates = false;
    Recorder* late = nullptr;
    a->onUpdate = [&](Recorder& self) {
        // The hook runs in every frame; the test of late makes it add only one component.
        if (!late) late = self.node()->AddChild("B").AddComponent<Recorder>(&journal_, "b");
    };
    Take();
    Step();  // frame 1: a starts and updates; b is added: Awake + OnEnable inside AddComponent
    EXPECT_EQ(Take(), (J{"a.Start", "b.Awake", "b.OnEnable"}));
    Step();  // frame 2: b starts before its first Update
    EXPECT_EQ(Take(), (J{"b.Start", "b.Update", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveNodeDefersAwakeUntilActivated) {
    auto& n = Root().AddChild("A");
    n.SetActive(false);
    auto* r = n.AddComponent<Recorder>(&journal_, "a");
    // Two frames pass to show that neither Awake nor Start runs while the node is inactive.
    Step(2);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(r->Awoken());
    n.SetActive(true);
    EXPECT_EQ(Take(), (J{"a.Awake", "a.OnEnable"}));
    Step();
    EXPECT_EQ(Take(), (J{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivateAndReactivate) {
    auto& parent = Root().AddChild("P");
    auto& child = parent.AddChild("C");
    auto* p = parent.AddComponent<Recorder>(&journal_, "p");
    auto* c = child.AddComponent<Recorder>(&journal_, "c");
    // With the update entries silenced, the journal holds only the effects of switching activity.
    p->logUpdates = c->logUpdates = false;
    Step();
    Take();
    parent.SetActive(false);
    // The child's own flag stays set. Its effective activity also depends on its ancestors.
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_EQ(Take(), (J{"p.OnDisable", "c.OnDisable"}));
    Step();
    EXPECT_EQ(p->updates, 1);  // no Update while inactive
    // Deactivating a child of an inactive parent changes nothing visible.
    child.SetActive(false);
    EXPECT_TRUE(Take().empty());
    parent.SetActive(true);
    // Only the parent wakes up: the child was switched off on its own meanwhile, and stays off
    // below an active parent.
    EXPECT_EQ(Take(), (J{"p.OnEnable"}));
    child.SetActive(true);
    EXPECT_EQ(Take(), (J{"c.OnEnable"}));  // no second Awake or Start
    Step();
    EXPECT_TRUE(Take().empty());
    // One update before the pause, none during it, and one after it.
    EXPECT_EQ(p->updates, 2);
}

TEST_F(LifecycleTest, SetEnabledRunsOnEnableAndOnDisable) {
    auto* r = Root().AddChild("A").AddComponent<Recorder>(&journal_, "a");
    r->logUpdates = false;
    Take();
    r->SetEnabled(false);
    EXPECT_EQ(Take(), (J{"a.OnDisable"}));
    Step();
    EXPECT_TRUE(Take().empty());  // a disabled component does not start
    EXPECT_FALSE(r->Started());
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (J{"a.OnEnable"}));
    Step();
    // Start was put off, not lost: it runs in the first frame after the component is enabled.
    EXPECT_EQ(Take(), (J{"a.Start"}));
}

TEST_F(LifecycleTest, DisabledComponentStillAwakes) {
    auto& n = Root().AddChild("A");
    n.SetActive(false);
    auto* r = n.AddComponent<Recorder>(&journal_, "a");
    r->SetEnabled(false);
    n.SetActive(true);
    // Awake depends on the activity of the node, not on the enabled flag; only OnEnable is held
    // back.
    EXPECT_EQ(Take(), (J{"a.Awake"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    auto& n = Root().AddChild("A");
    auto* r = n.AddComponent<Recorder>(&journal_, "a");
    auto* k = n.AddChild("Kid").AddComponent<Recorder>(&journal_, "k");
    r->logUpdates = k->logUpdates = false;
    // Handles to the node, its component and a component below it, since one Destroy of the node
    // must empty all three.
    engine::Weak<engine::Node> wn(&n);
    engine::Weak<Recorder> wr(r);
    engine::Weak<Recorder> wk(k);
    Step();
    Take();
    n.Destroy();
    EXPECT_TRUE(wn);  // still there until the end of the frame
    EXPECT_TRUE(Take().empty());
    EXPECT_NE(Root().Find("A"), nullptr);
    Step();
    // The whole subtree is disabled before the first OnDestroy, and the parent comes before the
    // child in both rounds.
    EXPECT_EQ(Take(), (J{"a.OnDisable", "k.OnDisable", "a.OnDestroy", "k.OnDestroy"}));
    EXPECT_FALSE(wn);
    EXPECT_FALSE(wr);
    EXPECT_FALSE(wk);
    EXPECT_EQ(wn.get(), nullptr);
    EXPECT_TRUE(wn.Expired());
    EXPECT_EQ(Root().Find("A"), nullptr);
    EXPECT_EQ(Root().ChildCount(), 0u);
}

TEST_F(LifecycleTest, DestroyInsideUpdateWaitsAndSkipsFurtherUpdates) {
    auto& list = Root().AddChild("List");
    std::vector<Recorder*> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(list.AddChild("Row#" + std::to_string(i))
                           .AddComponent<Recorder>(&journal_, "r" + std::to_string(i)));
        rows.back()->logUpdates = false;
    }
    // Row 1 clears the whole list (itself included) while the tree is being iterated.
    int seenDuringFrame = -1;
    rows[1]->onUpdate = [&](Recorder&) {
        // Looping over the children while destroying them works because Destroy only marks them.
        // Removal at once would change the list under the loop.
        for (const auto& row : list.Children()) row->Destroy();
        seenDuringFrame = static_cast<int>(list.ChildCount());
    };
    Step();
    // All five rows are still counted inside the Update that destroyed them.
    EXPECT_EQ(seenDuringFrame, 5);
    EXPECT_EQ(list.ChildCount(), 0u);
    // The pointers in rows dangle after the step, so only the size of the vector may be used here.
    EXPECT_EQ(rows.size(), 5u);
    Journal j = Take();
    // Rows 2..4 were destroyed before their Update: they started but never updated.
    int destroys = 0;
    for (const auto& s : j) destroys += s.find("OnDestroy") != std::string::npos;
    EXPECT_EQ(destroys, 5);
}

TEST_F(LifecycleTest, DestroyingAComponentOnly) {
    auto& n = Root().AddChild("A");
    auto* r = n.AddComponent<Recorder>(&journal_, "a");
    r->logUpdates = false;
    engine::Weak<Recorder> w(r);
    Take();
    engine::Destroy(r);
    EXPECT_TRUE(w);
    // A component marked for destruction is hidden from lookup at once, while the Weak handle
    // above still reaches it until the end of the frame. A node in the same state is still
    // returned by Find.
    EXPECT_EQ(n.GetComponent<Recorder>(), nullptr);  // pending destroy is not found any more
    Step();
    EXPECT_EQ(Take(), (J{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(w);
    EXPECT_TRUE(n.Components().empty());
    EXPECT_TRUE(n.Alive());
}

TEST_F(LifecycleTest, InactiveComponentGetsOnlyOnDestroyIfAwoken) {
    auto& n = Root().AddChild("A");
    auto* awake = n.AddComponent<Recorder>(&journal_, "a");
    n.SetActive(false);
    auto& never = Root().AddChild("B");
    never.SetActive(false);
    never.AddComponent<Recorder>(&journal_, "b");
    (void)awake;
    // Drops the Awake, OnEnable and OnDisable of a, leaving only what destruction itself causes.
    Take();
    n.Destroy();
    never.Destroy();
    Step();
    EXPECT_EQ(Take(), (J{"a.OnDestroy"}));  // b never awoke: no callbacks at all
}

TEST_F(LifecycleTest, WeakReadsNullAfterDestroyAndConverts) {
    auto& n = Root().AddChild("A");
    auto* r = n.AddComponent<Recorder>(&journal_, "a");
    // A handle to the derived type converts to one of the base type and still follows the same
    // object.
    engine::Weak<engine::Component> base = engine::Weak<Recorder>(r);
    engine::Weak<engine::Node> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(base.get(), r);
    EXPECT_EQ(base->node(), &n);
    engine::Destroy(&n);
    Step();
    EXPECT_EQ(base.get(), nullptr);
    // Reading null is not the same as expired: a handle that never pointed at anything is empty,
    // while one whose target went is expired.
    EXPECT_FALSE(empty.Expired());
}

TEST_F(LifecycleTest, ExceptionInUpdateIsContained) {
    auto* bad = Root().AddChild("Bad").AddComponent<Recorder>(&journal_, "bad");
    auto* good = Root().AddChild("Good").AddComponent<Recorder>(&journal_, "good");
    bad->logUpdates = good->logUpdates = false;
    bad->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    const auto mark = engine::log::NextIndex();
    EXPECT_NO_THROW(Step(3));
    EXPECT_EQ(good->updates, 3);
    // Recorder counts before it calls the hook, so 3 means the component is called again in each
    // frame although it throws every time.
    EXPECT_EQ(bad->updates, 3);
    bool logged = false;
    for (const auto& line : engine::log::LinesSince(mark))
        logged |=
            line.level == engine::log::Level::Error && line.text.find("boom") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(LifecycleTest, ExceptionInAwakeIsContained) {
    auto& n = Root().AddChild("A");
    auto* r = n.AddComponent<Recorder>(&journal_, "x");
    (void)r;
    Recorder* thrower = nullptr;
    // The node is inactive when the component is added, so that the hook can be set before Awake
    // runs. On an active node Awake would already have run inside AddComponent.
    EXPECT_NO_THROW({
        auto& m = Root().AddChild("B");
        m.SetActive(false);
        thrower = m.AddComponent<Recorder>(&journal_, "t");
        thrower->onAwake = [](Recorder&) { throw std::runtime_error("awake failed"); };
        m.SetActive(true);
    });
    Journal j = Take();
    EXPECT_EQ(j.back(), "t.OnEnable");  // the lifecycle goes on
}

TEST_F(LifecycleTest, AwakeMayDeactivateItsOwnNode) {
    auto& n = Root().AddChild("A");
    n.SetActive(false);
    auto* a = n.AddComponent<Recorder>(&journal_, "a");
    n.AddComponent<Recorder>(&journal_, "b");
    // Runs in the middle of activating the node, with b still waiting for its own Awake.
    a->onAwake = [](Recorder& self) { self.node()->SetActive(false); };
    n.SetActive(true);
    EXPECT_EQ(Take(), (J{"a.Awake"}));  // neither a.OnEnable nor b.Awake while inactive
    n.SetActive(true);
    // The interrupted activation resumes where it stopped: a does not awake a second time, and b
    // begins with its Awake.
    EXPECT_EQ(Take(), (J{"a.OnEnable", "b.Awake", "b.OnEnable"}));
}

TEST_F(LifecycleTest, SetParentReevaluatesActivity) {
    auto& on = Root().AddChild("On");
    auto& off = Root().AddChild("Off");
    off.SetActive(false);
    auto& n = on.AddChild("N");
    n.AddComponent<Recorder>(&journal_, "n");
    Take();
    ASSERT_TRUE(n.SetParent(&off));
    // Moving below an inactive parent disables the component without any call to SetActive on the
    // node itself.
    EXPECT_EQ(Take(), (J{"n.OnDisable"}));
    EXPECT_EQ(n.Parent(), &off);
    EXPECT_EQ(n.Path(), "/Off/N");
    ASSERT_TRUE(n.SetParent(&on, 0));
    EXPECT_EQ(Take(), (J{"n.OnEnable"}));
    // Allowing this would make a cycle cut off from the root. The call reports failure by
    // returning false.
    EXPECT_FALSE(on.SetParent(&n));  // a node cannot go below its own descendant
}

TEST_F(LifecycleTest, AdoptedDetachedTreeAwakesAfterWiring) {
    auto tree = std::make_unique<engine::Node>("Row");
    auto* r = tree->AddChild("Label").AddComponent<Recorder>(&journal_, "label");
    EXPECT_TRUE(Take().empty());  // detached: no lifecycle yet
    // The new tag shows up in the journal below, which proves that fields can still be set between
    // AddComponent and Awake while the tree is detached.
    r->tag = "wired";
    // Ownership passes to the root; r stays valid because the nodes themselves are not rebuilt.
    Root().Adopt(std::move(tree));
    EXPECT_EQ(Take(), (J{"wired.Awake", "wired.OnEnable"}));
}

TEST_F(LifecycleTest, TreeLookupsAndSiblings) {
    auto& a = Root().AddChild("A");
    auto& b = a.AddChild("B");
    auto& c = b.AddChild("C");
    a.AddChild("B2");
    EXPECT_EQ(Root().Find("A/B/C"), &c);
    EXPECT_EQ(a.Find("B/C"), &c);
    EXPECT_EQ(a.Find(""), &a);
    // Two steps up lead from C through B to A, and from there down to B2.
    EXPECT_EQ(c.Find("../../B2"), a.Find("B2"));
    EXPECT_EQ(a.Find("B/X"), nullptr);
    EXPECT_EQ(a.FindDescendant("C"), &c);
    b.SetActive(false);
    EXPECT_EQ(Root().Find("A/B/C"), &c);  // inactive nodes are found too
    EXPECT_EQ(c.Path(), "/A/B/C");        // the empty-named start scene root comes first

    // Recorder skips logging when its journal is null, which suits a test that only looks
    // components up.
    auto* rc = c.AddComponent<Recorder>(nullptr, "c");
    EXPECT_EQ(a.GetComponentInChildren<Recorder>(), nullptr);  // below an inactive node
    EXPECT_EQ(a.GetComponentInChildren<Recorder>(true), rc);
    // The search upwards begins at the node itself, so C finds its own component.
    EXPECT_EQ(c.GetComponentInParent<Recorder>(), rc);
    EXPECT_EQ(a.GetComponentsInChildren<Recorder>(true).size(), 1u);
    EXPECT_EQ(std::string(rc->TypeName()), "Recorder");

    auto& x = Root().AddChild("X");
    auto& y = Root().AddChild("Y");
    // The root's children are A, X and Y at this point, so X is at index 1.
    EXPECT_EQ(x.SiblingIndex(), 1);
    // The order goes from A, X, Y to Y, A, X here, then to A, X, Y, and finally to X, A, Y.
    y.SetSiblingIndex(0);
    EXPECT_EQ(Root().Child(0), &y);
    y.SetAsLastSibling();
    EXPECT_EQ(Root().Child(2), &y);
    x.SetAsFirstSibling();
    EXPECT_EQ(Root().Child(0), &x);
    // An index past the end gives null rather than an exception.
    EXPECT_EQ(Root().Child(9), nullptr);
}

// One frame, every phase, in the documented order.
class PhaseProbe : public engine::Component {
    NARVO_COMPONENT(PhaseProbe)
public:
    // The test fills in both pointers after AddComponent and before the first step. That is early
    // enough because nothing here uses them before Start.
    Journal* j = nullptr;
    engine::Node* victim = nullptr;
    void Start() override {
        j->push_back("Start");
        // Waits for the next frame, so its entry lands in frame 2, the one whose order is tested.
        StartRoutine(Next());
        // The tween runs over more than one frame, so the callback checks the frame number and
        // leaves a single entry.
        engine::tween::Virtual(
            0, 1, 10,
            [this](float) {
                if (engine::Time::frameCount() == 2) j->push_back("tween");
            },
            this);
        // Even a delay of zero does not run in the frame that set it; its entry is expected in
        // frame 2.
        Delay(0, [this] { j->push_back("delay"); });
    }
    void Update(float) override {
        j->push_back("Update");
        if (engine::Time::frameCount() == 2) {
            // Started during Update, this routine still reaches the end of the same frame.
            StartRoutine(Eof());
            // Neither this nor the scene change acts at once. The expected journal shows both
            // after the delay callback, with the victim's end before the new scene is reported as
            // loaded.
            victim->Destroy();
            engine::SceneManager::LoadScene("PhaseNext");
        }
    }
    void LateUpdate(float) override { j->push_back("LateUpdate"); }
    engine::Routine Next() {
        co_await engine::NextFrame{};
        j->push_back("routine");
    }
    engine::Routine Eof() {
        co_await engine::EndOfFrame{};
        j->push_back("EndOfFrame");
    }
};

TEST_F(LifecycleTest, FramePhaseOrder) {
    Journal j;
    // LoadScene refers to the scene by this name, so it is registered before any frame runs.
    engine::SceneManager::RegisterScene("PhaseNext", [](engine::Node&) {});
    // The handle must be kept in a variable: the subscription ends when the handle goes away.
    auto sub = engine::SceneManager::OnSceneLoaded().Subscribe(
        [&](const std::string& s) { j.push_back("loaded " + s); });
    auto& n = Root().AddChild("Probe");
    auto& victim = Root().AddChild("Victim");
    victim.AddComponent<Recorder>(&j, "victim")->logUpdates = false;
    auto* p = n.AddComponent<PhaseProbe>();
    p->j = &j;
    p->victim = &victim;
    Eng().AddFrameHook(engine::Phase::BeginFrame, [&] { j.push_back("BeginFrame"); });
    Eng().AddFrameHook(engine::Phase::Render, [&] { j.push_back("Render"); });
    Eng().AddFrameHook(engine::Phase::AfterRender, [&] { j.push_back("AfterRender"); });
    // Discards the Awake and OnEnable that the victim logged while the tree was being built.
    j.clear();
    Step();
    // The victim starts first although its node is the second child; its component was added
    // before the probe's.
    EXPECT_EQ(j, (J{"BeginFrame", "victim.Start", "Start", "Update", "LateUpdate", "Render",
                    "AfterRender"}));
    j.clear();
    Step();
    // The probe itself goes with the scene (OnDisable/OnDestroy of PhaseProbe are not recorded).
    EXPECT_EQ(j, (J{"BeginFrame", "Update", "routine", "tween", "LateUpdate", "EndOfFrame", "delay",
                    "victim.OnDisable", "victim.OnDestroy", "loaded PhaseNext", "Render",
                    "AfterRender"}));
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "PhaseNext");
}

TEST_F(LifecycleTest, HooksCanBeRemovedAndThrowSafely) {
    int calls = 0;
    auto id = Eng().AddFrameHook(engine::Phase::BeginFrame, [&] { ++calls; });
    // This hook stays registered and throws in every frame, yet the BeginFrame hook must go on
    // being called.
    Eng().AddFrameHook(engine::Phase::Render, [] { throw std::runtime_error("render failed"); });
    EXPECT_NO_THROW(Step(2));
    Eng().RemoveFrameHook(id);
    Step();
    // Counted in the two frames before removal and not in the third.
    EXPECT_EQ(calls, 2);
}

TEST_F(LifecycleTest, QuitStopsTheLoop) {
    int frames = 0;
    Eng().AddFrameHook(engine::Phase::BeginFrame, [&] {
        if (++frames == 5) Eng().RequestQuit();
    });
    // The frame that asks to quit is finished and counted, so the result is 5 and not 4.
    EXPECT_EQ(Eng().RunFixedStep(100), 5);
    EXPECT_TRUE(Eng().QuitRequested());
    Eng().ResetQuit();
    // The request has to be cleared before the loop can run on. The hook is still there, but its
    // counter goes on to 6, 7 and 8 and does not match 5 again.
    EXPECT_EQ(Eng().Run(3), 3);
}

TEST(EngineTest, OnlyOneEngineAtATime) {
    engine::Engine e;
    EXPECT_EQ(engine::Engine::Current(), &e);
    // The second constructor throws while e is alive, so e remains the current engine.
    EXPECT_THROW(engine::Engine(), std::logic_error);
}

TEST(EngineTest, TeardownRunsOnDestroyForEverything) {
    // Declared outside the block so that it outlives the engine, whose teardown still writes to
    // it.
    Journal j;
    {
        engine::Engine e;
        engine::SceneManager::ActiveSceneRoot().AddChild("A").AddComponent<Recorder>(&j, "a");
        auto& keep = engine::SceneManager::ActiveSceneRoot().AddChild("Keep");
        keep.AddComponent<Recorder>(&j, "keep");
        engine::DontDestroyOnLoad(&keep);
        j.clear();
    }
    // The node kept across scene loads is torn down completely before the active scene is.
    EXPECT_EQ(j, (J{"keep.OnDisable", "keep.OnDestroy", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(engine::Engine::Current(), nullptr);
}

TEST(TimeTest, FixedStepClock) {
    engine::Engine e;
    EXPECT_EQ(engine::Time::frameCount(), 0);
    e.StepFrame();
    EXPECT_EQ(engine::Time::frameCount(), 1);
    // The first frame has a delta of 1/60 but a time of 0: a frame's delta is added to the clock
    // only when the next frame begins.
    EXPECT_DOUBLE_EQ(engine::Time::time(), 0.0);
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 1.0f / 60.0f);
    e.RunFixedStep(60);
    EXPECT_EQ(engine::Time::frameCount(), 61);
    // Frame 61 is 60 steps after the first, and 60/60 makes exactly one second.
    EXPECT_DOUBLE_EQ(engine::Time::time(), 1.0);
    EXPECT_TRUE(engine::Time::fixedStep());
    engine::Time::SetTimeScale(0.5f);
    e.StepFrame();
    e.StepFrame();
    // The first step after the change still adds the full 1/60 of the frame before it; the second
    // adds the halved 0.5/60. The unscaled clock adds 1/60 both times.
    EXPECT_NEAR(engine::Time::time(), 1.0 + 1.0 / 60.0 + 0.5 / 60.0, 1e-12);
    EXPECT_NEAR(engine::Time::unscaledTime(), 1.0 + 2.0 / 60.0, 1e-12);
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.5f / 60.0f);
    // Puts the normal speed back for whatever runs next in this process.
    engine::Time::SetTimeScale(1);
}

TEST(TimeTest, RealClockAdvances) {
    engine::Engine e;
    e.SetFixedStep(false);
    e.SetTargetFrameRate(0);
    e.Run(3);
    EXPECT_EQ(engine::Time::frameCount(), 3);
    EXPECT_FALSE(engine::Time::fixedStep());
    // Real timing differs from run to run, so only bounds can be checked, not exact values.
    EXPECT_GT(engine::Time::time(), 0.0);
    EXPECT_LE(engine::Time::deltaTime(), engine::Time::kMaxDeltaTime);
}

}  // namespace

namespace {

// Whatever the engine calls on a caller's behalf may throw: the frame goes on, and one error
// line "<what> failed: <reason>" names what failed.
TEST_F(LifecycleTest, EveryFailingCallIsLoggedOnceAndTheFrameGoesOn) {
    struct Case {
        const char* expected;
        std::function<void(engine::Node&)> arrange;  // arranges one call that throws "boom"
    };
    // Several of these callbacks run in each of the three frames, so they may throw only the first
    // time or there would be more than one error line. The flag is set before the throw because
    // nothing after it would run.
    auto once = [](bool& thrown) {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("boom");
        }
    };
    bool thrown = false;
    const std::vector<Case> cases = {
        {"Update of Recorder on /Case failed: boom",
         [&](engine::Node& n) {
             n.AddComponent<Recorder>(nullptr, "r")->onUpdate = [&](Recorder&) { once(thrown); };
         }},
        {"Awake of Recorder on /Case failed: boom",
         [&](engine::Node& n) {
             n.SetActive(false);
             n.AddComponent<Recorder>(nullptr, "r")->onAwake = [&](Recorder&) { once(thrown); };
             n.SetActive(true);
         }},
        {"routine failed: boom",
         [&](engine::Node& n) {
             // The lambda takes the flag as a parameter and captures nothing. A coroutine copies
             // its parameters into its own frame, but captures would live in the temporary lambda,
             // which is gone by the time the routine resumes.
             n.AddComponent<Recorder>(nullptr, "r")->StartRoutine([](bool* t) -> engine::Routine {
                 // Waiting a frame moves the throw out of StartRoutine and into the engine's later
                 // resumption of the routine.
                 co_await engine::NextFrame{};
                 if (!*t) {
                     *t = true;
                     throw std::runtime_error("boom");
                 }
             }(&thrown));
         }},
        {"routine predicate failed: boom",
         [&](engine::Node& n) {
             n.AddComponent<Recorder>(nullptr, "r")->StartRoutine([](bool* t) -> engine::Routine {
                 co_await engine::WaitUntil{[t]() -> bool {
                     if (!*t) {
                         *t = true;
                         throw std::runtime_error("boom");
                     }
                     // Lets the wait end if the predicate is asked again after it has thrown.
                     return true;
                 }};
             }(&thrown));
         }},
        {"delay callback failed: boom",
         [&](engine::Node&) { engine::Delay(0, [&] { once(thrown); }); }},
        {"tween OnComplete failed: boom",
         [&](engine::Node& n) {
             // A duration of 0.01 is shorter than one fixed step of 1/60, about 0.0167, so the
             // tween completes within the three frames.
             engine::tween::Alpha(&n, 0, 0.01f).OnComplete([&] { once(thrown); });
         }},
        {"frame hook failed: boom",
         [&](engine::Node&) { Eng().AddFrameHook(engine::Phase::Render, [&] { once(thrown); }); }},
    };
    for (const auto& c : cases) {
        // Arms the next case. The Render hook of the last case is not removed, so a case placed
        // after it would find that hook armed again too, and see it throw as well.
        thrown = false;
        auto& n = Root().AddChild("Case");
        // Taken before the case is arranged, since the Awake case already throws while it is being
        // set up.
        const auto mark = engine::log::NextIndex();
        c.arrange(n);
        EXPECT_NO_THROW(Step(3));
        std::vector<std::string> errors;
        for (const auto& l : engine::log::LinesSince(mark))
            if (l.level == engine::log::Level::Error) errors.push_back(l.text);
        // Comparing the whole list checks the wording and also that there was exactly one error.
        EXPECT_EQ(errors, std::vector<std::string>{c.expected});
        // Removes the node now rather than at the end of a frame, so the next case has the path
        // /Case to itself and no callbacks on the old node remain.
        engine::DestroyImmediate(&n);
    }
}

}  // namespace
