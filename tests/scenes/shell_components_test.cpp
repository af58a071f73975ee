/*
 * Tests the shell components on a real engine that moves only when a test steps it. The fixture
 * gives each test a new engine and a temporary data directory. A test either adds nodes by hand or
 * registers a scene builder and loads it, then steps frames before checking what the components
 * did. Registered scenes, opened addresses and the GameManager singleton are reached through
 * static names, so tests set or clear what they depend on.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include "accounts/login_view.h"
#include "engine/base/kv_store.h"
#include "engine/base/platform.h"
#include "engine/core/engine.h"
#include "engine/gfx/widgets.h"
#include "scenes/game_assets.h"
#include "scenes/scene_trees.h"
#include "shell/game_manager.h"
#include "shell/loading_manager.h"
#include "shell/scene_name.h"
#include "shell/small_components.h"

namespace Trelvani {
namespace {

class ShellComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        ASSERT_FALSE(dir_.empty());
        engine::platform::SetDataDir(dir_);
        engine_ = std::make_unique<engine::Engine>();
    }
    // Destroys the engine while the temporary directory still exists. If a test has already reset
    // it, this does nothing.
    void TearDown() override { engine_.reset(); }
    void Step(int frames = 1) { engine_->RunFixedStep(frames); }
    engine::Node* Find(const std::string& path) { return engine_->Root().Find(path); }

    narvo::test::TempDir tmp_{"narvo-shell-components-"};
    std::string dir_;
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(ShellComponentsTest, LoadingIndicatorCountsOpenRequests) {
    engine::Node& node = engine_->Root().AddChild("LoadingManager");
    auto* loading = node.AddComponent<LoadingManager>();
    engine::Node& panel = node.AddChild("LoadingPanel");
    panel.SetActive(false);
    loading->_loadingPanel = &panel;

    struct Op {
        bool open;
        bool shownAfter;
        int counterAfter;
    };
    // The counter runs 1, 2, 1, 0, -1, 0, -1. An open shows the panel whatever the count, so it is
    // visible at 0 after the surplus close; a close hides it only when the count is 0 or less, so
    // one close after two opens leaves it up.
    const Op ops[] = {
        {true, true, 1},    {true, true, 2},    {false, true, 1},
        {false, false, 0},  {false, false, -1},  // a surplus close is not clamped
        {true, true, 0},                         // the next open shows the panel again
        {false, false, -1},                      // and the close after it hides it
    };
    for (const auto& op : ops) {
        if (op.open)
            loading->OpenLoading();
        else
            loading->CloseLoading();
        EXPECT_EQ(panel.ActiveSelf(), op.shownAfter);
        EXPECT_EQ(loading->Counter(), op.counterAfter);
    }
}

// Loads the start-up scene twice. The first GameManager loads the settings and moves on to the
// splash; the second finds one already there, removes its own node and loads no splash, so the
// first instance and its session store stay.
TEST_F(ShellComponentsTest, SecondStartupSceneDoesNotLoadTheSplashAgain) {
    engine::KeyValueStore store(dir_ + "/settings.sqlite3");
    store.SetInt("sfx", 0);
    SettingSO setting;
    setting.UseStore(&store);
    int splashBuilds = 0;
    engine::SceneManager::RegisterScene("TestStartup", [&](engine::Node& root) {
        auto* gm = root.AddChild("GameManager").AddComponent<GameManager>();
        gm->_setting = &setting;
    });
    engine::SceneManager::RegisterScene(SceneName::SplashScene,
                                        [&](engine::Node&) { ++splashBuilds; });

    engine::LoadScene("TestStartup");
    Step(3);
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), SceneName::SplashScene);
    EXPECT_EQ(splashBuilds, 1);
    ASSERT_NE(GameManager::Singleton, nullptr);
    GameManager* first = GameManager::Singleton;
    EXPECT_FALSE(setting.Sfx()) << "settings are loaded at start-up";
    EXPECT_FALSE(first->SessionStore().AlreadyShowTips());
    // Marks this store: a fresh one reads false, as just checked, so a replaced store would show
    // after the second load.
    first->SessionStore().SetAlreadyShowTips(true);

    engine::LoadScene("TestStartup");
    Step(3);
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "TestStartup");
    EXPECT_EQ(splashBuilds, 1);
    EXPECT_EQ(GameManager::Singleton, first);
    EXPECT_TRUE(GameManager::Singleton->SessionStore().AlreadyShowTips()) << "one store per run";
    EXPECT_EQ(engine_->Root().Find("GameManager"), nullptr) << "the copy removed its node";

    // The engine goes here rather than in TearDown because the GameManager points at `setting`, a
    // local that ends with this test body.
    engine_.reset();
    EXPECT_EQ(GameManager::Singleton, nullptr);
}

TEST_F(ShellComponentsTest, SmallComponents) {
    engine::SceneManager::RegisterScene("Elsewhere", [](engine::Node&) {});
    engine::Node& loadNode = engine_->Root().AddChild("LoadSceneButton");
    auto* button = loadNode.AddComponent<engine::Button>();
    loadNode.AddComponent<LoadSceneButton>()->_sceneName = "Elsewhere";
    engine::Node& versionNode = engine_->Root().AddChild("ApplicationVersionText");
    auto* text = versionNode.AddComponent<engine::Text>();
    versionNode.AddComponent<ApplicationVersionText>();
    engine::Node& urlNode = engine_->Root().AddChild("OpenUrlButton");
    auto* urlButton = urlNode.AddComponent<engine::Button>();
    urlNode.AddComponent<OpenUrlButton>()->_url = "https://store.example/narvo";
    engine::platform::SetHeadless(true);
    // The check below compares the whole list, so an address left from an earlier test would make
    // it fail.
    engine::platform::ClearOpenedUrls();

    Step();
    EXPECT_EQ(text->text, "v" + engine::platform::VersionName());
    urlButton->Click();
    EXPECT_EQ(engine::platform::OpenedUrls(),
              std::vector<std::string>{"https://store.example/narvo"});
    button->Click();
    Step();
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "Elsewhere");
}

TEST_F(ShellComponentsTest, SplashLogoDropsInThenTheSequenceStarts) {
    // No REST client in this process: the version check fails and the login panel follows.
    engine::SceneManager::RegisterScene(SceneName::SplashScene,
                                        [](engine::Node& root) { BuildSplashScene(&root); });
    // Stored before the scene loads; with this value the TosPanel is expected to be hidden at the
    // end.
    engine::KeyValueStore::Default().SetInt("tos", 1);
    engine::LoadScene(SceneName::SplashScene);
    Step();
    engine::Node* logo = Find("TitleLogo");
    ASSERT_NE(logo, nullptr);
    // 150 + 320 / 2 = 310, so the logo rests at y = -310 and the first check expects it near 690,
    // give or take 20.
    const float placed = -(150.0f + 320.0f / 2);  // its layout place, y counted upwards
    Step();  // Start has run: the logo starts 1000 units up and the tween has barely begun
    EXPECT_NEAR(logo->anchoredPosition.y - placed, 1000.0f, 20.0f);
    Step(60);
    EXPECT_FLOAT_EQ(logo->anchoredPosition.y, placed);
    EXPECT_TRUE(logo->ActiveSelf());
    engine::Node* login = Find("LoginView");
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->ActiveSelf()) << "still animating";
    // The logo had landed by frame 62 with the login panel still hidden; 70 more frames, 132 in
    // all, reach the point where the login panel replaces the logo.
    Step(70);
    EXPECT_TRUE(login->ActiveSelf());
    EXPECT_FALSE(logo->ActiveSelf());
    EXPECT_FALSE(Find("TosPanel")->ActiveSelf());
    EXPECT_FALSE(Find("RegisterView")->ActiveSelf());
}

}  // namespace
}  // namespace Trelvani
