/*
 * Opens the notification panel from the side menu, requests the entries and lists them.
 * AddNotifLog drops ids it already holds, stores the rest and passes them to the view, whose
 * SpawnItem appends a row and refreshes the list; the refresh then fills the new row through
 * Setup. _notificationDatas decides what is a duplicate, while the view's _rows is what the list
 * is built from.
 */
#include "features/notifications/notification_manager.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "net/client_commands.h"
#include "scene_services/other_profile.h"
#include "scene_services/public_avatar.h"
#include "scene_services/sidemenu_manager.h"
#include "services/analytics/analytics_manager.h"
#include "ui/list_kit.h"

namespace Trelvani {

void NotificationListItem::Setup(const std::string& sprite, const std::string& str,
                                 const std::string& otherUsername) {
    (void)sprite;
    if (auto* text = _text.get()) text->text = str;
    _otherUsername = otherUsername;
    _isSetUp = true;
    if (auto* trigger = _otherProfileTrigger.get()) trigger->Setup(otherUsername);
    PublicAvatar::Load(otherUsername, _icon.get());
}

void NotificationView::OpenPanel() {
    if (auto* analytics = AnalyticsManager::Instance)
        analytics->WriteOpenMenuEvent("Menu Notification");
    if (auto* panel = _panel.get()) panel->SetActive(true);
}

void NotificationView::SpawnItem(std::int32_t id, const std::string& sprite, const std::string& str,
                                 const std::string& otherUsername) {
    // Stored before the list is checked, so a row that arrives while there is no list is still
    // included in a later refresh.
    _rows.push_back({id, sprite, str, otherUsername});
    auto* list = _content.get();
    if (!list) return;
    // The rows already there are kept as they are; only the new one is built and set up.
    list->Refresh(
        _rows, [](const Row& row) { return row.id; },
        [](engine::Node* node, const Row& row) {
            auto* item = node->GetComponent<NotificationListItem>();
            // The flag limits Setup to once per row; running it again would request the same
            // avatar again.
            if (item && !item->IsSetUp()) item->Setup(row.sprite, row.str, row.otherUsername);
        });
}

void NotificationManager::Construct(const Networking::NetworkEmitter& networkEmitter) {
    _networkEmitter = networkEmitter;
    // Keeping the subscription in a member ties the callback, which captures `this`, to the
    // component's lifetime.
    _sideMenuSubscription = SidemenuManager::OnChooseSideMenu.Subscribe(
        [this](const std::string& menuName) { HandleOnChooseSideMenu(menuName); });
}

void NotificationManager::HandleOnChooseSideMenu(const std::string& menuName) {
    if (menuName != "notification") return;
    if (_notificationView) _notificationView->OpenPanel();
    _networkEmitter.SendClientCommand(Networking::FetchNotifLogsCC{});
}

void NotificationManager::AddNotifLog(std::int32_t id, const std::string& iconName,
                                      const std::string& content,
                                      const std::string& otherUsername) {
    // Only the id is compared, so a known id arriving with new text keeps its first text.
    const bool seen = std::any_of(_notificationDatas.begin(), _notificationDatas.end(),
                                  [id](const NotificationData& d) { return d.id == id; });
    if (seen) return;
    // The fields are filled by position, and the struct has the message before the icon name, the
    // reverse of this method's parameters and of SpawnItem's.
    _notificationDatas.push_back({id, content, iconName, otherUsername});
    if (_notificationView) _notificationView->SpawnItem(id, iconName, content, otherUsername);
}

}  // namespace Trelvani
