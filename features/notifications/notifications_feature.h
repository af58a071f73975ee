#pragma once
// Notifications: the back end's notices (tag 7) shown in the scene's popup; the player's
// notification list (tag 8) with its side-menu entry.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class GeneralPopupManager;
class NotificationManager;

namespace notifications_layout {
// The overlay "NotificationManager" with its "NotificationView" panel (hidden) and the list
// "NotificationList" of rows "NotificationListItem#<id>".
NotificationManager* BuildNotifications(engine::Node* root);
}  // namespace notifications_layout

class NotificationsFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "notifications"; }
    void Build(FeatureScene& scene) override;
    // NotificationManager.Construct(emitter); the notices go to the scene's popup.
    void Construct(const FeatureContext& context) override;
    // Tag 7: the popup; tag 8: the notification list.
    void RegisterHandlers(Networking::NetworkListener& listener,
                          const FeatureContext& context) override;

private:
    engine::Weak<GeneralPopupManager> _popup;
    engine::Weak<NotificationManager> _notifications;
};

}  // namespace Trelvani
