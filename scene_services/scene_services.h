#pragma once
// The game scene's shared services, built by the scene before any feature builds its nodes and
// offered to every feature through FeatureScene and FeatureContext: the one-text popup, the side
// menu (each feature adds its own entry), the tooltip, and the other player's bubble with its
// report panel. The popup and the tooltip lie on the popup overlay, the bubble above every
// feature panel, the side menu among the feature panels.
#include <string>

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace Trelvani {

class GeneralPopupManager;
class MainConfig;
class OtherProfileManager;
class SidemenuManager;
class TooltipManager;
class UserCredentialSO;

struct SceneServices {
    GeneralPopupManager* popup = nullptr;
    SidemenuManager* sideMenu = nullptr;
    TooltipManager* tooltip = nullptr;
    OtherProfileManager* otherProfiles = nullptr;
};

namespace scene_services_layout {

// The overlay "GeneralPopupManager" of the scene root, its panel hidden.
GeneralPopupManager* BuildGeneralPopup(engine::Node* root);
// The overlay "SidemenuManager" with its "FullLayerButton" (hidden) and its "SidemenuPanel"
// (closed, with the "CloseButton" that lies over the menu button while the menu is open), and
// the "SideMenuButton" on `deck` (none without a deck).
SidemenuManager* BuildSideMenu(engine::Node* root, engine::Node* deck);
// The overlay "TooltipManager" with its full-screen "Panel" (hidden) holding the bubble's
// "Container".
TooltipManager* BuildTooltip(engine::Node* root);
// The overlay "OtherProfileManager" with the bubble ("OtherProfileView/Panel") and the report
// panel ("ReportPlayerView/Panel").
OtherProfileManager* BuildOtherProfile(engine::Node* root);

// All of the above, wired to each other and to the player's credential and settings.
SceneServices Build(engine::Node* root, engine::Node* deck, const MainConfig* mainConfig,
                    UserCredentialSO* userCredentialSO);

// Adds the side menu's entry for `menuName` with its caption: a button named after the menu
// name ("para-bintang" gives "ParaBintangMenuButton") that chooses it. Entries stand top to
// bottom by `position` (lower first), whatever the order they are added in. Null without a side
// menu.
engine::Button* AddSideMenuEntry(SidemenuManager* sideMenu, const std::string& menuName,
                                 const std::string& label, int position);
// The entry node's name for `menuName`.
std::string SideMenuEntryName(const std::string& menuName);

}  // namespace scene_services_layout

}  // namespace Trelvani
