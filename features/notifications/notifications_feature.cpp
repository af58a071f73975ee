#include "features/notifications/notifications_feature.h"

#include "engine/log.h"
#include "features/notifications/general_popup_manager.h"
#include "net/network_listener.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

void NotificationsFeature::Build(FeatureScene& scene) {
    _popup = notifications_layout::BuildGeneralPopup(scene.root);
}

void NotificationsFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                            const FeatureContext&) {
    listener.On<MessageTag::GlobalSimpleNotif>(
        [popup = _popup](const NetworkMessage::GlobalSimpleNotif& notif) {
            engine::log::Info("global simple notif!");
            if (auto* manager = popup.get())
                manager->Show(notif.Message() ? notif.Message()->str() : std::string());
        });
}

}  // namespace Trelvani
