// The side menu and the tooltip on the shipped game scene.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "machine/bajak_view.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/scene_services.h"
#include "scene_services/sidemenu_manager.h"
#include "scene_services/tooltip_manager.h"
#include "scenes/game_scene.h"
#include "tests/support/game_world.h"

using namespace narvo::test;
using Trelvani::SidemenuManager;

namespace {

float PanelX(GameWorld& w) { return w.Find("SidemenuManager/SidemenuPanel")->anchoredPosition.x; }
bool LayerShown(GameWorld& w) { return w.Find("SidemenuManager/FullLayerButton")->ActiveSelf(); }

constexpr const char* kNotificationPanel = "NotificationManager/NotificationView/Panel";

}  // namespace

TEST(SideMenu, SlidesInAndOutIgnoringClicksAndChoicesWhileItSlides) {
    GameWorld w;
    std::vector<std::string> chosen;
    auto subscription = SidemenuManager::OnChooseSideMenu.Subscribe(
        [&](const std::string& n) { chosen.push_back(n); });
    EXPECT_EQ(PanelX(w), SidemenuManager::kClosedX);
    EXPECT_FALSE(LayerShown(w));

    const std::size_t logs = engine::log::NextIndex();
    w.Tap("Deck/SideMenuButton");
    w.Tap("Deck/SideMenuButton");  // falls into the slide: ignored
    w.Wait(0.2);
    w.Tap("SidemenuManager/SidemenuPanel/ShopMenuButton");  // still sliding: ignored
    EXPECT_TRUE(chosen.empty());
    // 15 frames so far; the slide ends in the 30th (0.5 s at 60 frames a second).
    w.Step(14);
    EXPECT_FALSE(LayerShown(w));
    EXPECT_LT(PanelX(w), SidemenuManager::kOpenX);
    w.Step();
    EXPECT_EQ(PanelX(w), SidemenuManager::kOpenX);
    EXPECT_TRUE(LayerShown(w));
    EXPECT_TRUE(w.Logged("open side panel", logs));
    EXPECT_FALSE(w.Logged("close side panel", logs));

    // A tap beside the panel closes it; the layer goes at once.
    EXPECT_EQ(engine::Input::Tap({650, 640}), w.Find("SidemenuManager/FullLayerButton"));
    w.Step();
    EXPECT_FALSE(LayerShown(w));
    EXPECT_TRUE(w.Logged("close side panel", logs));
    w.Wait(0.5);
    EXPECT_EQ(PanelX(w), SidemenuManager::kClosedX);
    EXPECT_TRUE(chosen.empty());
}

// The open panel covers the menu button; a second tap at the button's place lands on the panel's

// close control, which closes the menu; during either slide that tap does nothing.

TEST(SideMenu, TheMenuButtonsPlaceClosesTheOpenMenu) {
    GameWorld w;
    engine::Node* menuButton = w.Find("Deck/SideMenuButton");
    engine::Node* close = w.Find("SidemenuManager/SidemenuPanel/CloseButton");
    ASSERT_TRUE(menuButton && close);
    auto* menu = w.Root().GetComponentInChildren<SidemenuManager>(true);

    EXPECT_EQ(w.Tap("Deck/SideMenuButton"), menuButton);
    w.Wait(0.5);
    ASSERT_TRUE(menu->IsSidePanelOpened());
    EXPECT_EQ(close->WorldRect(), menuButton->WorldRect())
        << "the close control lies on the button";

    EXPECT_EQ(w.Tap("Deck/SideMenuButton"), close);
    EXPECT_FALSE(menu->IsSidePanelOpened());
    EXPECT_FALSE(LayerShown(w));
    // While it slides out, the button's place does nothing.
    w.Wait(0.2);
    w.Tap("Deck/SideMenuButton");
    EXPECT_FALSE(menu->IsSidePanelOpened());
    w.Wait(0.3);
    EXPECT_EQ(PanelX(w), SidemenuManager::kClosedX);
    EXPECT_EQ(w.Tap("Deck/SideMenuButton"), menuButton);
    EXPECT_TRUE(menu->IsSidePanelOpened());
}

// Features add their entries in the scene's feature order; the menu stands them by their

// position, and a scene without some feature has no entry for it.

TEST(SideMenu, EntriesStandByTheirPositionWhateverTheOrderTheyAreAddedIn) {
    GameWorld w(false, [](engine::Node& root) {
        Trelvani::BuildGameScene(&root, {});
        auto* menu = root.GetComponentInChildren<SidemenuManager>(true);
        for (const auto& [name, label, position] :
             std::vector<std::tuple<std::string, std::string, int>>{
                 {"para-bintang", "PARA BINTANG", 5}, {"shop", "TOKO", 1}, {"help", "BANTUAN", 3}})
            Trelvani::scene_services_layout::AddSideMenuEntry(menu, name, label, position);
    });
    engine::Node* panel = w.Find("SidemenuManager/SidemenuPanel");
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> entries;
    float lastY = -1;
    for (const auto& child : panel->Children()) {
        if (!child->name.ends_with("MenuButton")) continue;
        entries.push_back(child->name);
        EXPECT_GT(child->WorldRect().y, lastY) << child->name;
        lastY = child->WorldRect().y;
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"ShopMenuButton", "HelpMenuButton",
                                                 "ParaBintangMenuButton"}));
    EXPECT_EQ(w.Find("SidemenuManager/SidemenuPanel/ProfileMenuButton"), nullptr);
}

TEST(SideMenu, EveryEntryAnnouncesItsNameAndUnknownNamesOpenNothing) {
    GameWorld w;
    std::vector<std::string> chosen;
    auto subscription = SidemenuManager::OnChooseSideMenu.Subscribe(
        [&](const std::string& n) { chosen.push_back(n); });
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"ProfileMenuButton", "profile"},           {"ShopMenuButton", "shop"},
        {"SettingMenuButton", "setting"},           {"HelpMenuButton", "help"},
        {"NotificationMenuButton", "notification"}, {"ParaBintangMenuButton", "para-bintang"}};
    for (const auto& [button, name] : entries) {
        w.Tap("Deck/SideMenuButton");
        w.Wait(0.5);
        ASSERT_TRUE(LayerShown(w)) << button;
        w.Tap("SidemenuManager/SidemenuPanel/" + button);
        EXPECT_FALSE(LayerShown(w)) << button;
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.back(), name);
        w.Wait(0.5);
        EXPECT_EQ(PanelX(w), SidemenuManager::kClosedX) << button;
        // Close whatever the entry opened, so the next entry can be reached.
        w.Find(kNotificationPanel)->SetActive(false);
        w.Find("SettingManager/SettingView")->SetActive(false);
        w.Find("HelpManager/HelpView")->SetActive(false);
        w.Find("UserProfileManager/ProfileView/Panel")->SetActive(false);
        w.Find("ShopManager/ShopView")->SetActive(false);
    }
    // The test server reads the command on its own thread: wait for it before counting.
    EXPECT_TRUE(w.WaitCommands("fetch-notif", 1));
    EXPECT_EQ(w.CountCommand("fetch-notif"), 1);

    // A name nobody answers (the letter case differs) closes the menu and opens nothing.
    auto* menu = w.Root().GetComponentInChildren<SidemenuManager>(true);
    w.Tap("Deck/SideMenuButton");
    w.Wait(0.5);
    menu->ChooseSideMenu("Notification");
    EXPECT_FALSE(menu->IsSidePanelOpened());
    w.Wait(0.5);
    EXPECT_FALSE(w.Find(kNotificationPanel)->ActiveSelf());
    EXPECT_EQ(w.CountCommand("fetch-notif"), 1);
}

TEST(Tooltip, SideIsChosenAtHalfTheScreenWidthRoundedDown) {
    struct Case {
        float x;
        int width;
        int side;
    };
    for (const Case& c :
         {Case{0, 720, -1}, Case{359, 720, -1}, Case{360, 720, -1}, Case{360.5f, 720, 1},
          Case{361, 720, 1}, Case{360, 721, -1}, Case{360.25f, 721, 1}, Case{719, 720, 1}})
        EXPECT_EQ(Trelvani::TooltipTrigger::SideFor(c.x, c.width), c.side)
            << c.x << " of " << c.width;
}

TEST(Tooltip, TouchAtHalfWidthOpensToTheRightAndTheNextTouchElsewhereHidesIt) {
    GameWorld w;
    auto* panel = w.Find("TooltipManager/Panel");
    auto* container = w.Find("TooltipManager/Panel/Container");
    auto* bubble = w.Find("TooltipManager/Panel/Container/BubbleImage");
    auto* text = w.Get<engine::Text>("TooltipManager/Panel/Container/ContentText");
    const auto bar = w.Find("EnergyBarView")->WorldRect();
    const float y = bar.y + bar.h / 2;
    const engine::Vec2f empty{360, 1135};  // the deck between its two rows: no tooltip
    EXPECT_FALSE(panel->ActiveSelf());

    for (const auto& [x, pivotX, scaleX] :
         {std::tuple{360.f, 0.1f, 1.f}, std::tuple{361.f, 0.9f, -1.f}}) {
        engine::Input::Tap({x, y});
        w.Step();
        ASSERT_TRUE(panel->ActiveSelf()) << x;
        EXPECT_EQ(container->pivot.x, pivotX) << x;
        EXPECT_EQ(container->pivot.y, 0.f) << x;  // room above: the bubble stands on the touch
        EXPECT_EQ(bubble->localScale.x, scaleX) << x;
        EXPECT_NEAR(container->WorldPivot().x, x, 0.01) << x;
        EXPECT_NEAR(container->WorldPivot().y, y, 0.01) << x;
        EXPECT_EQ(text->text.rfind("Energi", 0), 0u) << text->text;
        // A touch on an element with a tooltip of its own shows that one; it stays up for the
        // frames after the touch.
        w.Step(10);
        EXPECT_TRUE(panel->ActiveSelf()) << x;
        EXPECT_EQ(w.Find("Deck")->GetComponent<Trelvani::TooltipTrigger>(), nullptr);
        EXPECT_EQ(engine::Input::Tap(empty), w.Find("Deck"));
        w.Step();
        EXPECT_FALSE(panel->ActiveSelf()) << x;
    }

    // A press on the spin button spins and shows no bubble over it, also when one was up: the
    // press hides it.
    engine::Input::Tap({360.f, y});
    w.Step();
    ASSERT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(w.Tap("MachineManager/SpinButton"), w.Find("MachineManager/SpinButton"));
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(w.WaitCommands("spin", 1));
    EXPECT_EQ(w.Tap("MachineManager/SpinButton"), w.Find("MachineManager/SpinButton"));
    EXPECT_FALSE(panel->ActiveSelf());

    // A popup covers the bubble and sends it away.
    engine::Input::Tap({360.f, y});
    w.Step();
    ASSERT_TRUE(panel->ActiveSelf());
    w.Root().GetComponentInChildren<Trelvani::GeneralPopupManager>(true)->Show(
        "Energi kamu habis.");
    w.Step();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_NE(w.Tap("GeneralPopupManager/Panel/Window/CloseButton"), nullptr);
    w.Wait(0.5);

    // The bubble takes no touch away from the side menu button, which hides it and opens the
    // menu.
    engine::Input::Tap({360.f, y});
    w.Step();
    ASSERT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(w.Tap("Deck/SideMenuButton"), w.Find("Deck/SideMenuButton"));
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(w.Root().GetComponentInChildren<SidemenuManager>(true)->IsSidePanelOpened());
    w.Wait(0.5);
    engine::Input::Tap({650, 640});  // closes the menu again
    w.Wait(0.5);

    // Each counter of the top bar explains itself; under the top edge the bubble hangs below the
    // touch, on the screen.
    for (const char* path : {"TopBar/CoinView", "TopBar/ShieldView", "TopBar/StarPoin"}) {
        w.Tap(path);
        EXPECT_TRUE(panel->ActiveSelf()) << path;
        EXPECT_FALSE(text->text.empty()) << path;
        const auto bubbleRect = container->WorldRect();
        const auto element = w.Find(path)->WorldRect();
        EXPECT_EQ(container->pivot.y, 1.f) << path;
        EXPECT_GE(bubbleRect.y, element.y) << path;
        EXPECT_GE(bubbleRect.x, 0.f) << path;
        EXPECT_LE(bubbleRect.x + bubbleRect.w, 720.f) << path;
        engine::Input::Tap(empty);
        w.Step();
        EXPECT_FALSE(panel->ActiveSelf()) << path;
    }

    // The raid panel's result comes with no bubble over it.
    engine::Input::Tap({360.f, y});
    w.Step();
    ASSERT_TRUE(panel->ActiveSelf());
    w.Root().GetComponentInChildren<Trelvani::BajakView>(true)->Show("kapten", "siti", true, 100, 1,
                                                                     false);
    w.Step();
    EXPECT_FALSE(panel->ActiveSelf());
}
