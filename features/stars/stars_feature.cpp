/*
 * Builds the nodes of the star owner panel and of the star counter, and connects their components
 * to them. Both features work in two steps: Build creates the nodes and keeps a weak reference to
 * the component, and Construct starts that component. Without a prior Build, Construct finds an
 * empty reference and does nothing.
 */
#include "features/stars/stars_feature.h"

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/stars/star_manager.h"
#include "features/stars/star_poin_view.h"
#include "scene_services/other_profile.h"
#include "scene_services/scene_services.h"
#include "scene_services/sidemenu_manager.h"
#include "ui/layout_kit.h"
#include "ui/list_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani {

using engine::Node;
using engine::TextAnchor;
using namespace layout;

void StarOwnersFeature::Build(FeatureScene& scene) {
    // The id must equal the string that StarManager::HandleOnChooseSideMenu compares with, or
    // choosing the entry would not open the panel. Without services the panel is still built, only
    // without its menu entry.
    if (scene.services)
        scene_services_layout::AddSideMenuEntry(scene.services->sideMenu, "para-bintang",
                                                "PARA BINTANG", 5);
    Node* node = AddOverlay(scene.root, Overlay::Panels, "StarManager");
    auto* manager = node->AddComponent<StarManager>();
    Node* viewNode = Fill(node, "StarOwnerView");
    auto* view = viewNode->AddComponent<StarOwnerView>();

    GeneralPanel panel = AddGeneralPanel(viewNode, "Panel", 80, 300, 560, 640);
    AddText(Place(panel.window, "Title", 0, 30, 560, 70), "PARA BINTANG", 44,
            TextAnchor::MiddleCenter, palette::kGold, true);
    AddCloseButton(panel.window, panel.animation, 480, 20, 60, 60, "game/button_red", "X", 32);
    // The list spans 30 to 530 of the 560 wide window, which leaves 30 on both sides, and starts
    // at 120, below the title that ends at 100.
    RowList* list = AddScrollList(
        panel.window, "StarOwnerList", 30, 120, 500, 480, VerticalRows(12), "StarOwnerListItem",
        [](Node* parent, const std::string& name) {
            Node* row = Place(parent, name, 0, 0, 500, 96);
            AddImage(row, "game/pill", true);
            auto* item = row->AddComponent<StarOwnerListItem>();
            AddImage(Place(row, "Icon", 12, 12, 72, 72), "game/star");
            // Left empty here because StarOwnerListItem::Setup writes the name. The icon ends at
            // 84 and the text runs from 100 to 480 within the 500 wide row.
            item->_usernameText = AddText(Place(row, "UsernameText", 100, 0, 380, 96), "", 32,
                                          TextAnchor::MiddleLeft, palette::kCream, true);
            // Must sit on the row itself: StarOwnerListItem::Setup looks for it on its own node
            // and hands it the user name.
            row->AddComponent<OtherProfileTrigger>();
            return row;
        });
    view->_panel = panel.panel;
    view->_starOwnerContent = list;
    manager->_starOwnerView = view;
    _manager = manager;
}

void StarOwnersFeature::Construct(const FeatureContext&) {
    if (auto* manager = _manager.get()) manager->Construct(SidemenuManager::OnChooseSideMenu);
}

void StarPoinFeature::Build(FeatureScene& scene) {
    Node* stars = Place(scene.topBar, "StarPoin", 572, 24, 136, 64);
    auto* view = stars->AddComponent<StarPoinView>();
    AddImage(stars, "game/pill");
    AddImage(Place(stars, "Icon", -6, -4, 72, 72), "game/star");
    engine::Text* text = AddText(Place(stars, "StarText", 62, 0, 62, 64), "0", 26,
                                 TextAnchor::MiddleRight, palette::kCream, true);
    // The number stays on one line, and StarPoinView lowers the font from 26 towards its minimum
    // of 14 until it fits the 62 wide box.
    text->wrap = false;
    view->_starText = text;
    _view = view;
}

void StarPoinFeature::Construct(const FeatureContext&) {
    // Zero is only a placeholder until the first item change arrives, which replaces it without a
    // pulse.
    if (auto* view = _view.get()) view->Construct(0);
}

}  // namespace Trelvani
