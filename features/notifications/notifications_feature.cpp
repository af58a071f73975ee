/*
 * Connects the notification list to the side menu and the network, and shows single back-end
 * messages in the general popup. Build fills the list's handle and Construct the popup's;
 * RegisterHandlers copies both into its handlers, so it has to run after them.
 */
#include "features/notifications/notifications_feature.h"

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "features/notifications/notification_manager.h"
#include "net/network_emitter.h"
#include "net/network_listener.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/scene_services.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

namespace {
// FlatBuffers returns null for a string field that was not sent; it becomes an empty string here.
// The result is a copy, so it does not depend on the frame's buffer.
std::string Str(const flatbuffers::String* s) { return s ? s->str() : std::string(); }
}  // namespace

void NotificationsFeature::Build(FeatureScene& scene) {
    _notifications = notifications_layout::BuildNotifications(scene.root);
    // The entry's name must match the one HandleOnChooseSideMenu compares with, or choosing it
    // would do nothing.
    if (scene.services)
        scene_services_layout::AddSideMenuEntry(scene.services->sideMenu, "notification",
                                                "NOTIFIKASI", 4);
}

void NotificationsFeature::Construct(const FeatureContext& context) {
    _popup = context.generalPopupManager;
    // Without an emitter the panel still opens from the menu; the fetch then goes nowhere.
    if (auto* manager = _notifications.get())
        manager->Construct(context.emitter ? *context.emitter : Networking::NetworkEmitter());
}

void NotificationsFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                            const FeatureContext&) {
    listener.On<MessageTag::GlobalSimpleNotif>(
        [popup = _popup](const NetworkMessage::GlobalSimpleNotif& notif) {
            engine::log::Info("global simple notif!");
            if (auto* manager = popup.get()) manager->Show(Str(notif.Message()));
        });
    listener.On<MessageTag::NotifLogs>(
        [notifications = _notifications](const NetworkMessage::NotifLogs& logs) {
            engine::log::Info("notiflogs!");
            auto* manager = notifications.get();
            // A frame without the list gives a null vector, which has to be caught before the loop
            // dereferences it.
            if (!manager || !logs.Notifs()) return;
            for (const auto* log : *logs.Notifs()) {
                if (!log) continue;
                // Three of the arguments are strings, so a swapped pair would still compile; the
                // order is icon name, content, username.
                manager->AddNotifLog(log->Id(), Str(log->IconName()), Str(log->Content()),
                                     Str(log->Username()));
            }
        });
}

}  // namespace Trelvani
