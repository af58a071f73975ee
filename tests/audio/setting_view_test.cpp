#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/kv_store.h"
#include "engine/core/engine.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/widgets.h"
#include "scene_services/sidemenu_manager.h"
#include "shell/audio_manager.h"
#include "shell/setting_manager.h"
#include "shell/setting_so.h"
#include "shell/setting_view.h"

namespace Trelvani {
namespace {

class SettingPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // local string. The pointer it returns leads into that string, and the assignment to dir_
        // copies the text before the pattern goes out of scope.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "narvo-settings-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        store_ = std::make_unique<engine::KeyValueStore>(dir_ + "/prefs.sqlite3");
        // The settings get their store before any Construct call, since Construct loads the
        // switches through it.
        setting_.UseStore(store_.get());
        engine::audio::Open(true);
        // The music channel outlives a single test. A tune left running by an earlier one would
        // make IsPlaying true here, so it is stopped and its clip dropped.
        engine::audio::Music().Stop();
        engine::audio::Music().SetClip({});

        engine::Node& root = engine_.Root();
        // The settings panel, hidden until the side menu opens it.
        engine::Node& panel = root.AddChild("SettingView");
        panel.SetActive(false);
        view_ = panel.AddComponent<SettingView>();
        // In these pairs index 0 is the "on" sprite and index 1 the "off" one; FacesOf expects the
        // same names.
        view_->_switchSprites = {"switch_on", "switch_off"};
        view_->_sfxIconSprites = {"sfx_on", "sfx_off"};
        view_->_bgmIconSprites = {"bgm_on", "bgm_off"};
        view_->_sfxIcon = panel.AddChild("SfxIcon").AddComponent<engine::Image>();
        view_->_bgmIcon = panel.AddChild("BgmIcon").AddComponent<engine::Image>();
        // Pairs a node name with the address of the view's button field, so one loop can create
        // both switches and store each button through the pointer.
        for (auto [name, field] : {std::pair{"SfxSwitchBtn", &view_->_sfxSwitchBtn},
                                   std::pair{"BgmSwitchBtn", &view_->_bgmSwitchBtn}}) {
            engine::Node& b = panel.AddChild(name);
            // The image sits on the same node as the button, because CurrentFaces finds the
            // switch's sprite by asking the button for its Image.
            b.AddComponent<engine::Image>();
            *field = b.AddComponent<engine::Button>();
        }
        manager_ = root.AddChild("SettingManager").AddComponent<SettingManager>();
        manager_->_setting = &setting_;
        manager_->_settingView = view_;
    }
    void TearDown() override {
        // Closes the database before its directory is deleted, so no open file is left inside it.
        store_.reset();
        std::filesystem::remove_all(dir_);
    }

    // The defaulted comparison covers all four sprite names, so a single check compares the whole
    // look of the panel.
    struct Faces {
        std::string sfxIcon, sfxSwitch, bgmIcon, bgmSwitch;
        bool operator==(const Faces&) const = default;
    };
    Faces CurrentFaces() const {
        return {
            view_->_sfxIcon->sprite, view_->_sfxSwitchBtn->GetComponent<engine::Image>()->sprite,
            view_->_bgmIcon->sprite, view_->_bgmSwitchBtn->GetComponent<engine::Image>()->sprite};
    }
    // Builds the expected look from the two switches: FacesOf(false, true) gives sfx_off,
    // switch_off, bgm_on, switch_on.
    static Faces FacesOf(bool sfx, bool bgm) {
        return {sfx ? "sfx_on" : "sfx_off", sfx ? "switch_on" : "switch_off",
                bgm ? "bgm_on" : "bgm_off", bgm ? "switch_on" : "switch_off"};
    }

    AudioManager* CreateAudioManager() {
        engine::Node& holder = engine_.Root().AddChild("AudioManager");
        // The node stays inactive while the component is added and its clip and settings are
        // filled in, so activation happens with both in place.
        holder.SetActive(false);
        auto* m = holder.AddComponent<AudioManager>();
        m->_mainBGM = MakeMainBGMClip();
        m->_setting = &setting_;
        holder.SetActive(true);
        return m;
    }

    engine::Engine engine_;
    std::string dir_;
    std::unique_ptr<engine::KeyValueStore> store_;
    SettingSO setting_;
    // Both pointers are borrowed from components in the engine's node tree and are not deleted
    // here.
    SettingView* view_ = nullptr;
    SettingManager* manager_ = nullptr;
};

TEST_F(SettingPanelTest, SideMenuChoiceShowsTheStoredSwitchesBeforeThePanelOpens) {
    struct Case {
        int sfx, bgm;  // stored values
        bool sfxOn, bgmOn;
    };
    // The last row stores 2 for the effects and expects "off": the value 1 means on, and another
    // non-zero number does not.
    const Case cases[] = {{1, 1, true, true},
                          {0, 1, false, true},
                          {1, 0, true, false},
                          {0, 0, false, false},
                          {2, 1, false, true}};
    for (const auto& c : cases) {
        // The previous row left the panel open, so it is hidden again to make the next opening
        // visible.
        view_->node()->SetActive(false);
        store_->SetInt("sfx", c.sfx);
        store_->SetInt("bgm", c.bgm);
        manager_->Construct(SidemenuManager::OnChooseSideMenu);  // loads the stored settings

        std::vector<std::pair<Faces, bool>> atOpen;  // faces and panel state when it opens
        // The subscription lasts until the end of the loop body. It is declared after atOpen and
        // so ends before the vector it writes to.
        auto sub = SettingView::OnOpenMenu.Subscribe([&](const std::string& menu) {
            EXPECT_EQ(menu, "Menu Settings");
            atOpen.emplace_back(CurrentFaces(), view_->node()->ActiveSelf());
        });
        SidemenuManager::OnChooseSideMenu.Invoke("setting");
        // Construct has run once per row on the same manager, so exactly one opening also shows
        // that repeated calls do not pile up listeners.
        ASSERT_EQ(atOpen.size(), 1u);
        EXPECT_EQ(atOpen[0].first, FacesOf(c.sfxOn, c.bgmOn)) << c.sfx << "/" << c.bgm;
        // The panel was still inactive when the event arrived: faces first, then the event, then
        // activation. A player therefore never sees stale switches.
        EXPECT_FALSE(atOpen[0].second);
        EXPECT_TRUE(view_->node()->ActiveSelf());
        EXPECT_EQ(CurrentFaces(), FacesOf(c.sfxOn, c.bgmOn));
    }
}

TEST_F(SettingPanelTest, OtherMenuNamesAreIgnored) {
    manager_->Construct(SidemenuManager::OnChooseSideMenu);
    int opened = 0;
    auto sub = SettingView::OnOpenMenu.Subscribe([&](const std::string&) { ++opened; });
    // Matching is exact and case-sensitive, so "Setting" and "settings" are ignored like the names
    // of other menus.
    for (const char* name : {"Setting", "SETTING", "settings", "shop", "profile", ""})
        SidemenuManager::OnChooseSideMenu.Invoke(name);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(view_->node()->ActiveSelf());
    // The images still have their initial empty sprite names, which shows that Construct alone
    // does not paint the faces.
    EXPECT_EQ(CurrentFaces(), (Faces{"", "", "", ""}));
}

TEST_F(SettingPanelTest, SwitchButtonsFlipStoreAndFacesAndTheMusicFollows) {
    AudioManager* audioManager = CreateAudioManager();
    ASSERT_NE(audioManager, nullptr);
    manager_->Construct(SidemenuManager::OnChooseSideMenu);
    SidemenuManager::OnChooseSideMenu.Invoke("setting");
    // The store is empty, so both switches read as on, and one fixed step is enough for the theme
    // to be playing.
    engine_.RunFixedStep(1);
    auto& music = engine::audio::Music();
    ASSERT_TRUE(music.IsPlaying());

    struct Step {
        bool sfxButton;  // else the music button
        bool sfx, bgm;   // afterwards
    };
    // The rows build on each other, starting from both on: effects off, music off, effects on,
    // music on. Each row changes one switch and expects the other to keep its value.
    const Step steps[] = {
        {true, false, true}, {false, false, false}, {true, true, false}, {false, true, true}};
    for (const auto& s : steps) {
        int changed = 0;
        auto sub = setting_.OnSettingChanged.Subscribe([&] { ++changed; });
        (s.sfxButton ? view_->_sfxSwitchBtn : view_->_bgmSwitchBtn)->Click();
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(setting_.Sfx(), s.sfx);
        EXPECT_EQ(setting_.Bgm(), s.bgm);
        // Absent keys read as on; a saved switch is written as 1 or 0.
        EXPECT_EQ(store_->GetInt("sfx", 1), s.sfx ? 1 : 0);
        EXPECT_EQ(store_->GetInt("bgm", 1), s.bgm ? 1 : 0);
        EXPECT_EQ(CurrentFaces(), FacesOf(s.sfx, s.bgm));
        // The music follows its own switch within the click, without another engine step, and
        // ignores the effects switch.
        EXPECT_EQ(music.IsPlaying(), s.bgm);
    }
}

TEST_F(SettingPanelTest, SubscriptionsEndWithTheManager) {
    manager_->Construct(SidemenuManager::OnChooseSideMenu);
    // The menu event is global and may have other listeners, so its count is compared relative to
    // this value. The settings object belongs to the fixture, so its counts can be absolute.
    const std::size_t menuListeners = SidemenuManager::OnChooseSideMenu.Count();
    ASSERT_GE(menuListeners, 1u);
    ASSERT_EQ(setting_.OnSettingChanged.Count(), 1u);
    engine::DestroyImmediate(manager_->node());
    EXPECT_EQ(SidemenuManager::OnChooseSideMenu.Count(), menuListeners - 1);
    EXPECT_EQ(setting_.OnSettingChanged.Count(), 0u);
    SidemenuManager::OnChooseSideMenu.Invoke("setting");  // nobody listens any more
    EXPECT_FALSE(view_->node()->ActiveSelf());
}

}  // namespace
}  // namespace Trelvani
