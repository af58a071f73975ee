/*
 * Checks that the layout helpers build a node tree whose child order decides both what covers what
 * and which node gets a tap. Overlays added in a mixed order must end up grouped by kind above the
 * frame, and a tap must then reach the topmost one that is active. A general panel built by the
 * same helpers is driven through its slide by stepping the fixture's engine, with durations
 * counted in frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"
#include "shell/loading_manager.h"
#include "ui/general_panel_animation.h"
#include "ui/layout_kit.h"
#include "ui/panel_kit.h"

namespace Trelvani {
namespace {

using namespace layout;

// Adding 0.5 before the cast rounds to the nearest frame instead of cutting off, so 0.5 s gives
// int(30.5) = 30.
int Frames(float seconds) { return int(seconds * 60.0f + 0.5f); }

engine::Vec2f Centre(engine::Node* node) {
    auto r = node->WorldRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

std::vector<std::string> ChildNames(const engine::Node& node) {
    std::vector<std::string> names;
    for (const auto& child : node.Children()) names.push_back(child->name);
    return names;
}

class PanelKitTest : public ::testing::Test {
protected:
    engine::Engine engine_;
};

TEST_F(PanelKitTest, OverlaysStackInTheirOrderWhateverTheBuildOrder) {
    engine::Node* root = &engine_.Root();
    Fill(root, "Background");
    engine::Node* hub = AddOverlay(root, Overlay::Disconnect, "GameplayManager");
    engine::Node* popupNode = AddOverlay(root, Overlay::Popup, "GeneralPopupManager");
    LoadingManager* loading = AddLoadingIndicator(root);
    AddOverlay(root, Overlay::Panels, "ShopView");
    Place(root, "TopBar", 0, 0, 720, 112);  // the frame, built late, still goes under the overlays
    AddOverlay(root, Overlay::Popup, "GeneralRewardManager");
    AddOverlay(root, Overlay::Panels, "MissionView");
    // Disconnect was built first yet comes last, and MissionView, built last, joins ShopView below
    // the popups: kinds are ordered first, and overlays of one kind keep their build order.
    EXPECT_EQ(ChildNames(*root),
              (std::vector<std::string>{"Background", "TopBar", "ShopView", "MissionView",
                                        "GeneralPopupManager", "GeneralRewardManager",
                                        "LoadingManager", "GameplayManager"}));
    EXPECT_EQ(root->Find("LoadingManager/LoadingPanel/Spinner")->Parent(),
              loading->_loadingPanel.get());
    EXPECT_EQ(root->Find("LoadingManager/LoadingPanel/Label")->GetComponent<engine::Text>()->text,
              "Memuat...");
    EXPECT_FALSE(loading->_loadingPanel->ActiveSelf());

    // A popup with its OK button, the loading indicator and the disconnect panel, all over the
    // same point: a tap goes to the topmost one that shows.
    Modal popup = AddModal(popupNode, "Panel", 70, 440, 580, 400);
    AddCloseButton(popup.window, popup.panel, 170, 280, 240, 90, "game/button_gold", "OK", 36);
    // This window (70, 430, 580, 420) encloses the popup's (70, 440, 580, 400), so the OK button's
    // centre lies inside both.
    Modal disconnect = AddModal(hub, "DisconnectPanel", 70, 430, 580, 420);
    engine::Node* okButton = popup.window->Find("CloseButton");
    const engine::Vec2f at = Centre(okButton);

    popup.panel->SetActive(true);
    EXPECT_EQ(engine::Input::RaycastTarget(at), okButton);
    loading->OpenLoading();
    EXPECT_EQ(engine::Input::RaycastTarget(at), loading->_loadingPanel.get());
    disconnect.panel->SetActive(true);
    EXPECT_EQ(engine::Input::RaycastTarget(at), disconnect.window);
    // Hiding goes back from the top, so the last tap finds only the popup left and lands on its
    // button again.
    disconnect.panel->SetActive(false);
    loading->CloseLoading();
    EXPECT_EQ(engine::Input::Tap(at), okButton);
    EXPECT_FALSE(popup.panel->ActiveSelf());  // the plain close button hides its panel at once
    // With nothing shown, the tap reaches the frame.
    EXPECT_EQ(engine::Input::RaycastTarget(at), nullptr);
}

TEST_F(PanelKitTest, GeneralPanelSlidesInOnShowAndOutOnClose) {
    engine::Node* view = AddOverlay(&engine_.Root(), Overlay::Panels, "ShopView");
    GeneralPanel shop = AddGeneralPanel(view, "Panel", 40, 140, 640, 1000);
    engine::Button* close =
        AddCloseButton(shop.window, shop.animation, 560, 20, 60, 60, "game/button_red");
    EXPECT_EQ(close->node()->Path(), "/ShopView/Panel/PanelContainer/Window/CloseButton");
    EXPECT_EQ(shop.animation->node(), shop.panel);
    EXPECT_FALSE(shop.panel->ActiveSelf());

    // A second round proves that closing leaves the panel ready to be shown and slid in again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shop.panel->SetActive(true);
        EXPECT_FLOAT_EQ(shop.container->anchoredPosition.y, GeneralPanelAnimation::kHiddenY);
        engine_.RunFixedStep(Frames(0.5f));
        EXPECT_FLOAT_EQ(shop.container->anchoredPosition.y, 0.0f);
        EXPECT_EQ(engine::Input::Tap(Centre(close->node())), close->node());
        // The slide-out takes 30 frames: after 29 the panel must still be active, and the 30th
        // hides it.
        engine_.RunFixedStep(Frames(0.5f) - 1);
        EXPECT_TRUE(shop.panel->ActiveSelf());
        engine_.RunFixedStep(1);
        EXPECT_FALSE(shop.panel->ActiveSelf());
    }
}

}  // namespace
}  // namespace Trelvani
