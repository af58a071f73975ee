// The mission feature's node trees, in canvas units from the parent's top-left corner.
#include "engine/core/node.h"
#include "engine/gfx/button.h"
#include "engine/gfx/widgets.h"
#include "features/missions/mission_manager.h"
#include "features/missions/missions_feature.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::missions_layout {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

namespace {

// One mission row: its picture, its title, the bar with its fill and the counter over it.
MissionListItem* BuildRow(Node* window, const std::string& name, float y, const char* icon,
                          const char* title) {
    Node* row = Place(window, name, 30, y, 580, 170);
    AddImage(row, "game/pill", true);
    auto* item = row->AddComponent<MissionListItem>();
    AddImage(Place(row, "Icon", 20, 25, 120, 120), icon);
    AddText(Place(row, "Title", 160, 18, 400, 56), title, 28, TextAnchor::MiddleLeft,
            palette::kCream, true);
    // The back is 390 by 48; the fill inside it is inset by 6 on each side, giving 378 by 36.
    Node* barBack = Place(row, "BarBack", 160, 92, 390, 48);
    AddImage(barBack, "missions/bar_back", true);
    // The fill grows from the bar's left edge.
    Node* bar = Place(barBack, "Bar", 6, 6, 378, 36);
    // Scaling works about the pivot, so with x at 0 the left edge stays put while UpdateUI changes
    // the horizontal scale: a progress of 0.5 covers 189 of the 378 units.
    bar->pivot = {0, 0.5f};
    // With the pivot on the left edge, this x places that edge, so it repeats the inset of 6.
    bar->anchoredPosition.x = 6;
    AddImage(bar, "missions/bar_fill", true);
    // Starts empty, in line with the "0/0" text, until the first UpdateUI.
    bar->localScale = {0, 1, 0};
    item->_bar = bar;
    // A child of the back and not of the fill, whose horizontal scale would squeeze the digits.
    item->_counterText = AddText(Place(barBack, "CounterText", 0, 0, 390, 48), "0/0", 26,
                                 TextAnchor::MiddleCenter, engine::Color::White(), true);
    return item;
}

}  // namespace

// Creates the nodes and sets the references between components. The manager's and view's own click
// listeners come later, in MissionManager::Construct.
MissionManager* BuildMissions(Node* root) {
    // The icon on the game screen, between the wheel and the settings gear.
    Node* node = Place(root, "MissionManager", 502, 170, 126, 100);
    auto* manager = node->AddComponent<MissionManager>();
    Node* icon = Fill(node, "MissionIconButton");
    manager->_missionIconBtn = AddButton(icon, "missions/icon", "");
    AddText(Place(icon, "Label", 6, 66, 114, 24), "MISI", 18, TextAnchor::MiddleCenter,
            palette::kGold, true)
        ->wrap = false;

    Node* viewNode = AddOverlay(root, Overlay::Panels, "MissionView");
    auto* view = viewNode->AddComponent<MissionView>();

    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 40, 200, 640, 880);
    // Rises 60 above the window's top edge and ends at y 90, where the title begins.
    AddImage(Place(panel.window, "Banner", 170, -60, 300, 150), "missions/banner");
    AddText(Place(panel.window, "Title", 0, 90, 640, 60), "MISI HARIAN", 42,
            TextAnchor::MiddleCenter, palette::kGold, true);
    AddCloseButton(panel.window, panel.animation, 560, 20, 60, 60, "game/button_red", "X", 32);
    // The rows are 170 high and 190 apart, which leaves gaps of 20. The last one ends at 720, 30
    // above the claim button.
    view->_videoMission =
        BuildRow(panel.window, "VideoMission", 170, "missions/video", "Tonton video");
    view->_bajakMission =
        BuildRow(panel.window, "BajakMission", 360, "missions/bajak", "Bajak pemain lain");
    view->_spinMission = BuildRow(panel.window, "SpinMission", 550, "missions/spin", "Putar mesin");
    Node* claim = Place(panel.window, "ClaimButton", 170, 750, 300, 96);
    view->_claimBtn = AddButton(claim, "game/button_gold", "KLAIM", 36);
    // OpenPanel activates this node, not the overlay node that carries the view.
    view->_panel = panel.panel;
    // Has to be set before MissionManager::Construct runs, which reaches the view through it;
    // without it the claim button would get no listener.
    manager->_missionView = view;
    return manager;
}

}  // namespace Trelvani::missions_layout
