// Scene registry, LoadScene at the end of the frame, DontDestroyOnLoad, level load time.
#include "core_test_util.h"

using coretest::CoreTest;
using coretest::Journal;
using coretest::Recorder;
using J = Journal;

namespace {

// Drives scene loading through whole frames and compares the recorded lifecycle calls with exact
// lists. The setup registers two named builders, and a scene's nodes come into being when its
// builder runs on the new root. Each test requests a load by name, which only marks the scene as
// pending, then calls Step to let it happen. Recorder components write into the shared journal,
// and Take hands over the entries and empties it, so a test takes once to discard setup noise and
// again to see just what followed.
class SceneTest : public CoreTest {
protected:
    void SetUp() override {
        engine::SceneManager::RegisterScene("First", [this](engine::Node& root) {
            auto& a = root.AddChild("A");
            auto* r = a.AddComponent<Recorder>(&journal_, "unwired");
            r->tag = "first.a";  // wired before Awake: the lifecycle waits for the builder
            // With update logging off, the journal holds only lifecycle entries and can be
            // compared as an exact list however many frames have run.
            r->logUpdates = false;
            auto& keep = root.AddChild("Keep");
            keep.AddComponent<Recorder>(&journal_, "keep")->logUpdates = false;
            auto& hidden = root.AddChild("Hidden");
            // Deactivated before the component is added, so the recorder stays without Awake until
            // a test shows the node.
            hidden.SetActive(false);
            hidden.AddComponent<Recorder>(&journal_, "hidden");
        });
        engine::SceneManager::RegisterScene("Second", [this](engine::Node& root) {
            root.AddChild("B").AddComponent<Recorder>(&journal_, "second.b")->logUpdates = false;
        });
    }
};

TEST_F(SceneTest, LoadHappensAtTheEndOfTheFrame) {
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "");
    engine::SceneManager::LoadScene("First");  // outside a frame: at the start of the next one
    EXPECT_EQ(engine::SceneManager::PendingSceneName(), "First");
    EXPECT_TRUE(Take().empty());
    Step();
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "First");
    // Awake and OnEnable run as a pair per component in tree order, and the Start calls follow
    // once all are enabled. The hidden recorder is missing because its node is inactive.
    EXPECT_EQ(Take(), (J{"first.a.Awake", "first.a.OnEnable", "keep.Awake", "keep.OnEnable",
                         "first.a.Start", "keep.Start"}));
    engine::Node& root = engine::SceneManager::ActiveSceneRoot();
    EXPECT_EQ(root.name, "First");
    EXPECT_EQ(root.WorldRect(), (engine::Rect{0, 0, 720, 1280}));
    EXPECT_EQ(root.Find("A")->Path(), "First/A");

    // Requested inside a frame: the old scene lives until that frame's end.
    struct Loader : engine::Component {
        NARVO_COMPONENT(Loader)
        bool* sceneStillThere = nullptr;
        void Update(float) override {
            if (engine::Time::frameCount() == 3) {
                // The request must not switch scenes on the spot, since this Update still runs on
                // a node of the old scene. The name is therefore read again right after the call.
                engine::SceneManager::LoadScene("Second");
                *sceneStillThere = engine::SceneManager::ActiveSceneName() == "First";
            }
        }
    };
    bool stillThere = false;
    auto* loader = root.AddChild("Loader").AddComponent<Loader>();
    loader->sceneStillThere = &stillThere;
    // The raw pointer dangles once the old scene is torn down, while the weak handle turns empty
    // and can still be tested.
    engine::Weak<Loader> wl(loader);
    Step();
    Take();
    Step();  // frame 3
    EXPECT_TRUE(stillThere);
    // All OnDisable calls come before the first OnDestroy, and the old scene is gone before the
    // new one wakes. The hidden recorder never woke, so it gets no teardown calls, and the Start
    // of second.b is left for frame 4.
    EXPECT_EQ(Take(), (J{"first.a.OnDisable", "keep.OnDisable", "first.a.OnDestroy",
                         "keep.OnDestroy", "second.b.Awake", "second.b.OnEnable"}));
    EXPECT_FALSE(wl);
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "Second");
    EXPECT_EQ(engine::SceneManager::LastLoadFrame(), 3);
}

TEST_F(SceneTest, HiddenNodesAwakeOnlyWhenShown) {
    engine::SceneManager::LoadScene("First");
    Step();
    Take();
    // Showing the node runs Awake and OnEnable inside the SetActive call, with no frame in
    // between. Start is not part of that and is absent from the list.
    engine::SceneManager::ActiveSceneRoot().Find("Hidden")->SetActive(true);
    EXPECT_EQ(Take(), (J{"hidden.Awake", "hidden.OnEnable"}));
}

TEST_F(SceneTest, DontDestroyOnLoadKeepsNodes) {
    engine::SceneManager::LoadScene("First");
    Step();
    engine::Node* keep = engine::SceneManager::ActiveSceneRoot().Find("Keep");
    // The node is detached from the scene root, which is why its parent becomes null and its path
    // shrinks from "First/Keep" to "Keep".
    engine::DontDestroyOnLoad(keep);
    engine::DontDestroyOnLoad(keep);  // twice: nothing more happens
    ASSERT_EQ(engine::SceneManager::PersistentRoots().size(), 1u);
    EXPECT_EQ(engine::SceneManager::PersistentRoots()[0].get(), keep);
    EXPECT_EQ(keep->Parent(), nullptr);
    EXPECT_EQ(keep->Path(), "Keep");
    EXPECT_TRUE(keep->InWorld());
    auto* rec = keep->GetComponent<Recorder>();
    const int updates = rec->updates;
    Take();
    engine::SceneManager::LoadScene("Second");
    Step();
    Journal j = Take();
    // Searching backwards from position 0 can match only at the start of the string, so this
    // rejects any entry with the "keep." prefix: the node was neither torn down nor woken again.
    for (const auto& s : j) EXPECT_EQ(s.rfind("keep.", 0), std::string::npos) << s;
    EXPECT_EQ(engine::SceneManager::PersistentRoots()[0].get(), keep);
    Step();
    EXPECT_EQ(rec->updates, updates + 2);  // persistent nodes keep updating
    // The persistent list owns up to a destroyed node only until the frame is over; after the next
    // Step it is empty.
    keep->Destroy();
    Step();
    EXPECT_TRUE(engine::SceneManager::PersistentRoots().empty());
}

TEST_F(SceneTest, LevelLoadTime) {
    Step(10);  // frames 1..10 in the empty start scene
    engine::SceneManager::LoadScene("Second");
    Step();  // frame 11 (load outside a frame: before frame 11 starts)
    EXPECT_DOUBLE_EQ(engine::Time::timeSinceLevelLoad(), 0.0);
    EXPECT_NEAR(engine::SceneManager::LastLoadTime(), 10.0 / 60.0, 1e-12);
    Step(60);
    EXPECT_NEAR(engine::Time::timeSinceLevelLoad(), 1.0, 1e-9);

    // A load at the end of frame F: the new scene's first frame F+1 has timeSinceLevelLoad 0.
    struct Loader : engine::Component {
        NARVO_COMPONENT(Loader)
        void Update(float) override { engine::SceneManager::LoadScene("First"); }
    };
    engine::SceneManager::ActiveSceneRoot().AddChild("L").AddComponent<Loader>();
    Step();  // Start and Update (the load request) in the same frame; loaded at its end
    // Between the load and the new scene's first frame (an automation command, a network pump)
    // the time since the load reads 0, never the frame's length below it.
    EXPECT_DOUBLE_EQ(engine::Time::timeSinceLevelLoad(), 0.0);
    Step();  // the new scene's first frame
    EXPECT_DOUBLE_EQ(engine::Time::timeSinceLevelLoad(), 0.0);
    EXPECT_NEAR(engine::Time::levelLoadTime(), engine::Time::time(), 1e-12);
}

TEST_F(SceneTest, UnknownSceneIsRefused) {
    engine::SceneManager::LoadScene("Nope");
    // An unregistered name leaves nothing pending, so the following frame keeps the empty start
    // scene.
    EXPECT_EQ(engine::SceneManager::PendingSceneName(), "");
    Step();
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "");
    EXPECT_TRUE(engine::SceneManager::HasScene("First"));
    EXPECT_FALSE(engine::SceneManager::HasScene("Nope"));
}

TEST_F(SceneTest, RoutinesAndTweensOfTheOldSceneStop) {
    engine::SceneManager::LoadScene("First");
    Step();
    engine::Node* a = engine::SceneManager::ActiveSceneRoot().Find("A");
    auto* rec = a->GetComponent<Recorder>();
    // The routine never ends by itself and the tween below needs 600 frames, so after a single
    // Step only the scene change can have stopped them. The lambda captures nothing, because the
    // temporary closure is gone before the coroutine resumes.
    auto h = rec->StartRoutine([]() -> engine::Routine {
        for (;;) co_await engine::NextFrame{};
    }());
    auto t = engine::tween::AnchorPosX(a, 100, 10);
    engine::SceneManager::LoadScene("Second");
    Step();
    EXPECT_FALSE(engine::IsRoutineRunning(h));
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
