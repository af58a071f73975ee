#pragma once
// Notifications: the one-text popup every feature shows messages in and the back end's notices
// (tag 7) shown in it; the side menu; the player's notification list (tag 8); the tooltip.
// TooltipsFeature, last in the scene's list, gives the elements a new player would wonder about
// their tooltip once every feature has built its nodes.
#include <memory>
#include <string>
#include <vector>

#include "engine/weak.h"
#include "features/feature.h"

namespace Trelvani {

class GeneralPopupManager;
class SidemenuManager;
class NotificationManager;
class TooltipManager;

namespace notifications_layout {
// The popup: the overlay "GeneralPopupManager" of the scene root, its panel hidden.
GeneralPopupManager* BuildGeneralPopup(engine::Node* root);
// The side menu: the overlay "SidemenuManager" with its "FullLayerButton" (hidden) and its
// "SidemenuPanel" (closed) holding one entry per menu name, and the "SideMenuButton" on `deck`.
SidemenuManager* BuildSideMenu(engine::Node* root, engine::Node* deck);
// The overlay "NotificationManager" with its "NotificationView" panel (hidden) and the list
// "NotificationList" of rows "NotificationListItem#<id>".
NotificationManager* BuildNotifications(engine::Node* root);
// The overlay "TooltipManager" with its full-screen "Panel" (hidden) holding the bubble's
// "Container".
TooltipManager* BuildTooltip(engine::Node* root);
}  // namespace notifications_layout

class NotificationsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "notifications"; }
    void Build(FeatureScene& scene) override;
    // NotificationManager.Construct(emitter).
    void Construct(const FeatureContext& context) override;
    // Tag 7: the popup; tag 8: the notification list.
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<GeneralPopupManager> _popup;
    engine::Weak<NotificationManager> _notifications;
};

// A scene element that explains itself: the node's path under the scene root and its text.
struct TooltipText {
    std::string path;
    std::string description;
};
// The shipped game's tooltips.
const std::vector<TooltipText>& GameTooltips();

class TooltipsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "tooltips"; }
    // Adds a TooltipTrigger to each element of GameTooltips() the scene has.
    void Build(FeatureScene& scene) override;
};

}  // namespace Trelvani
