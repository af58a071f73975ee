// A node moved to the persistent roots from inside an Awake does not cost its siblings (or the
// rest of the tree being woken) their lifecycle.
#include "core_test_util.h"

using coretest::CoreTest;
using coretest::Journal;
using coretest::Recorder;

namespace {

// Moves its own node out of the parent's child list while the engine is still walking that list to
// wake it. The started flag shows that the moved node still gets its Start.
class KeepInAwake : public engine::Component {
    NARVO_COMPONENT(KeepInAwake)
public:
    void Awake() override { engine::DontDestroyOnLoad(node()); }
    void Start() override { started = true; }
    bool started = false;
};

struct Case {
    const char* name;
    int keptIndex;   // which of the root's children keeps itself
    int childCount;  // children of the root, each with a Recorder
    bool nested;     // the keeping node sits one level down, under "Holder"
};

// CoreTest derives from the plain Test class, so WithParamInterface is what adds GetParam here.
class DontDestroyInAwakeTest : public CoreTest, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(DontDestroyInAwakeTest, EverySiblingAwakesStartsAndUpdates) {
    const Case c = GetParam();
    engine::SceneManager::RegisterScene("Boot", [&](engine::Node& root) {
        engine::Node* parent = c.nested ? &root.AddChild("Holder") : &root;
        for (int i = 0; i < c.childCount; ++i) {
            auto& n = parent->AddChild("N" + std::to_string(i));
            // Added before the Recorder, so the node has already moved when its own Recorder and
            // the one on its child are due to wake.
            if (i == c.keptIndex) n.AddComponent<KeepInAwake>();
            auto* r = n.AddComponent<Recorder>(&journal_, "n" + std::to_string(i));
            // Keeps the journal to the one-time calls; the updates counter still runs and is
            // checked separately.
            r->logUpdates = false;
            n.AddChild("Child")
                .AddComponent<Recorder>(&journal_, "n" + std::to_string(i) + ".child")
                ->logUpdates = false;
        }
        // Comes after the whole group, so it shows whether waking continues past the place where a
        // node left the tree.
        root.AddChild("After").AddComponent<Recorder>(&journal_, "after")->logUpdates = false;
    });
    engine::SceneManager::LoadScene("Boot");
    Step(2);

    Journal j = Take();
    auto count = [&](const std::string& s) { return std::count(j.begin(), j.end(), s); };
    std::vector<std::string> tags;
    for (int i = 0; i < c.childCount; ++i) {
        tags.push_back("n" + std::to_string(i));
        tags.push_back("n" + std::to_string(i) + ".child");
    }
    tags.push_back("after");
    // Exactly one of each: zero would mean the component was skipped, two that it was visited
    // again after the move.
    for (const auto& t : tags) {
        EXPECT_EQ(count(t + ".Awake"), 1) << t;
        EXPECT_EQ(count(t + ".OnEnable"), 1) << t;
        EXPECT_EQ(count(t + ".Start"), 1) << t;
    }

    // Must hold before element 0 is read below, so it is an ASSERT.
    ASSERT_EQ(engine::SceneManager::PersistentRoots().size(), 1u);
    engine::Node* kept = engine::SceneManager::PersistentRoots()[0].get();
    EXPECT_EQ(kept->Name(), "N" + std::to_string(c.keptIndex));
    EXPECT_TRUE(kept->GetComponent<KeepInAwake>()->started);
    EXPECT_EQ(kept->GetComponent<Recorder>()->updates, 2);
    // The kept node is no longer under this parent, so the loop covers the siblings that stayed
    // behind.
    const engine::Node* parent = c.nested ? Root().Find("Holder") : &Root();
    for (const auto& ch : parent->Children())
        if (auto* r = ch->GetComponent<Recorder>()) {
            EXPECT_EQ(r->updates, 2) << ch->Name();
        }
    EXPECT_EQ(Root().Find("After")->GetComponent<Recorder>()->updates, 2);

    // The kept node survives the next load; the others do not.
    engine::SceneManager::RegisterScene("Next", [](engine::Node&) {});
    engine::SceneManager::LoadScene("Next");
    Step();
    ASSERT_EQ(engine::SceneManager::PersistentRoots().size(), 1u);
    // Two updates from the first scene plus one after the load. The pointer is still usable
    // because the node itself was carried over.
    EXPECT_EQ(kept->GetComponent<Recorder>()->updates, 3);
}

// Position matters because removing a child shifts those behind it. With keptIndex 0 of 2, N1
// moves to index 0 once N0 leaves, and a walk that went on to index 1 would miss it.
INSTANTIATE_TEST_SUITE_P(Cases, DontDestroyInAwakeTest,
                         ::testing::Values(Case{"first_of_two", 0, 2, false},
                                           Case{"first_of_three", 0, 3, false},
                                           Case{"middle", 1, 3, false}, Case{"last", 2, 3, false},
                                           Case{"nested_first", 0, 3, true},
                                           Case{"only", 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, DontDestroyOnLoadInAwakeOfARuntimeActivatedSubtree) {
    // Built inactive, wired, then activated: the same sweep wakes it.
    engine::Node& holder = Root().AddChild("Holder");
    // Nothing wakes while the children are being added; the activation below wakes them all in one
    // go.
    holder.SetActive(false);
    auto& a = holder.AddChild("A");
    a.AddComponent<KeepInAwake>();
    holder.AddChild("B").AddComponent<Recorder>(&journal_, "b")->logUpdates = false;
    holder.AddChild("C").AddComponent<Recorder>(&journal_, "c")->logUpdates = false;
    holder.SetActive(true);
    Step();
    Journal j = Take();
    // Both components awake and enable before either starts, because Start waits for the frame.
    // KeepInAwake writes nothing to the journal.
    EXPECT_EQ(j, (Journal{"b.Awake", "b.OnEnable", "c.Awake", "c.OnEnable", "b.Start", "c.Start"}));
    ASSERT_EQ(engine::SceneManager::PersistentRoots().size(), 1u);
    // Compared by address: the same node object was moved, not a copy of it.
    EXPECT_EQ(engine::SceneManager::PersistentRoots()[0].get(), &a);
}
