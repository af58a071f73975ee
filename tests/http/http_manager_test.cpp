// HttpManager as the process-wide component of the running engine, on the fixed step.
#include "http/http_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "tests/http/test_http_server.h"

namespace frames {

struct TipsAnswer {
    std::string tip;
};
// The field name is also the key in the JSON body that the tips route sends.
NARVO_JSON_RECORD(TipsAnswer, tip)

}  // namespace frames

namespace Trelvani {
namespace {

using narvo_test::TestHttpServer;

// Notes the frame of its last LateUpdate.
class LateMark : public engine::Component {
    NARVO_COMPONENT(LateMark)
public:
    void LateUpdate(float) override { lastLate = engine::Time::frameCount(); }
    void Start() override { started = true; }
    // Stays -1 until the first LateUpdate, so it cannot be mistaken for a real frame.
    long long lastLate = -1;
    bool started = false;
};

class HttpManagerSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start-up scene places the manager beside other process-wide objects.
        engine::SceneManager::RegisterScene("Boot", [](engine::Node& root) {
            root.AddChild("HttpManager").AddComponent<HttpManager>();
            root.AddChild("Sibling").AddComponent<LateMark>();
        });
        // A later scene that places a second copy.
        engine::SceneManager::RegisterScene("Again", [](engine::Node& root) {
            root.AddChild("HttpManager").AddComponent<HttpManager>();
            root.AddChild("Mark").AddComponent<LateMark>();
        });
        engine::SceneManager::RegisterScene("Empty", [](engine::Node&) {});
    }
    // Frames until the condition holds (the answer comes from a real server thread).
    template <typename Pred>
    bool StepUntil(Pred pred) {
        // The 20 s limit is real time, not frames, because the answer depends on the server
        // thread. The condition is tested before the deadline, so one that already holds succeeds
        // without running a frame.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            eng.RunFixedStep(1);
            if (!pred()) std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // Counts in the persistent roots as well as in the active scene, so a copy that stayed behind
    // in its scene is found along with the kept manager.
    static std::size_t ManagersInWorld() {
        std::size_t n = 0;
        for (const auto& p : engine::SceneManager::PersistentRoots())
            n += p->GetComponentsInChildren<HttpManager>(true).size();
        n += engine::SceneManager::ActiveSceneRoot()
                 .GetComponentsInChildren<HttpManager>(true)
                 .size();
        return n;
    }

    engine::Engine eng;
};

TEST_F(HttpManagerSceneTest, OneInstanceKeptAcrossLoadsASecondCopyRemovesItself) {
    // Guards the starting point: a manager left over from an earlier test in the same process
    // would make the checks below meaningless.
    ASSERT_EQ(HttpManager::Instance, nullptr);
    engine::SceneManager::LoadScene("Boot");
    eng.RunFixedStep(1);
    HttpManager* first = HttpManager::Instance;
    ASSERT_NE(first, nullptr);
    // The manager's own node is the one persistent root. Its sibling stays in the scene, where it
    // is looked up below.
    ASSERT_EQ(engine::SceneManager::PersistentRoots().size(), 1u);
    EXPECT_EQ(first->node(), engine::SceneManager::PersistentRoots()[0].get());
    EXPECT_EQ(first->node()->Path(), "HttpManager");
    EXPECT_TRUE(
        engine::SceneManager::ActiveSceneRoot().Find("Sibling")->GetComponent<LateMark>()->started)
        << "moving the manager out while the scene woke did not skip its sibling";

    // Three of these loads bring a new copy and "Empty" brings none, so the first manager has to
    // survive both kinds, including a repeat of its own scene.
    const char* sequence[] = {"Again", "Empty", "Boot", "Again"};
    for (const char* scene : sequence) {
        SCOPED_TRACE(scene);
        engine::SceneManager::LoadScene(scene);
        eng.RunFixedStep(2);
        EXPECT_EQ(HttpManager::Instance, first);
        EXPECT_EQ(ManagersInWorld(), 1u) << "the copy destroyed its node";
        // The kept manager lives under the persistent roots, so a node of this name in the active
        // scene could only be the copy's, left behind without its component.
        EXPECT_EQ(engine::SceneManager::ActiveSceneRoot().Find("HttpManager"), nullptr);
    }

    // The weak reference can be tested after the node is gone, which a raw pointer does not allow.
    engine::Weak<engine::Node> node(first->node());
    node->Destroy();
    eng.RunFixedStep(1);
    EXPECT_EQ(HttpManager::Instance, nullptr);
    EXPECT_FALSE(node);
    // A later start-up claims it again.
    engine::SceneManager::LoadScene("Boot");
    eng.RunFixedStep(1);
    EXPECT_NE(HttpManager::Instance, nullptr);

    // Destroying the component alone takes its node with it.
    engine::Weak<engine::Node> second(HttpManager::Instance->node());
    engine::Destroy(HttpManager::Instance);
    eng.RunFixedStep(1);
    EXPECT_EQ(HttpManager::Instance, nullptr);
    EXPECT_FALSE(second);
}

TEST_F(HttpManagerSceneTest, CallbackRunsAtTheEndOfTheFrameAndAfterASceneChange) {
    TestHttpServer server;
    server.Route("/public/tips", [](auto&) {
        // The status is 500 but the body is readable JSON, and the test expects the tip all the
        // same: for this call an error status does not discard the answer.
        return TestHttpServer::Reply{500, "application/json", R"({"tip":"Hemat energi"})"};
    });
    engine::SceneManager::LoadScene("Boot");
    eng.RunFixedStep(1);
    ASSERT_NE(HttpManager::Instance, nullptr);
    engine::Node& markNode = engine::SceneManager::ActiveSceneRoot().AddChild("Late");
    LateMark* mark = markNode.AddComponent<LateMark>();
    // Keeps the mark alive through the load of "Empty". The callback reads it through a raw
    // pointer, which would otherwise dangle.
    engine::DontDestroyOnLoad(&markNode);

    struct Outcome {
        std::optional<std::string> tip;
        // Doubles as the sign that the callback has run, because the wait below ends once it is no
        // longer negative.
        long long frame = -1;
        bool inFrame = false;
        long long lateOfThatFrame = -1;
    } got;
    HttpManager::Instance->SendPostHttp<frames::TipsAnswer>(
        server.Url("/public/tips"), nullptr, [&](std::optional<frames::TipsAnswer> r) {
            // An absent answer becomes an empty optional, so it fails the comparison below instead
            // of being dereferenced.
            got.tip = r ? std::optional<std::string>(r->tip) : std::nullopt;
            got.frame = engine::Time::frameCount();
            got.inFrame = eng.InFrame();
            // Copied during the callback, because later frames overwrite it. If the callback ran
            // in frame 7 before LateUpdate, this would still hold 6 and differ from the frame
            // noted above.
            got.lateOfThatFrame = mark->lastLate;
        });
    // The scene that sent it goes away before the answer is read.
    engine::SceneManager::LoadScene("Empty");
    ASSERT_TRUE(StepUntil([&] { return got.frame >= 0; }));
    EXPECT_EQ(got.tip, std::optional<std::string>("Hemat energi"));
    EXPECT_TRUE(got.inFrame);
    EXPECT_EQ(got.lateOfThatFrame, got.frame) << "the callback comes after the frame's LateUpdate";
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "Empty");
}

}  // namespace
}  // namespace Trelvani
