/*
 * Decodes a back-end notice and passes its text to the general popup, if there is one.
 */
#include "features/notifications/global_simple_notif_message.h"

#include "engine/log.h"
#include "features/notifications/general_popup_manager.h"
#include "schema/network_message_generated.h"

namespace Trelvani::Networking {

void GlobalSimpleNotifMessage::Execute(ByteBuffer byteBuffer) {
    engine::log::Info("global simple notif!");
    const auto* notif = flatbuffers::GetRoot<NetworkMessage::GlobalSimpleNotif>(byteBuffer.data());
    // A notice without a message still opens the popup, with empty text.
    if (_generalPopupManager) _generalPopupManager->Show(notif->Message() ? notif->Message()->str() : std::string());
}

}  // namespace Trelvani::Networking
