/*
 * Passes the arrival of its frame on to the manager by calling TriggerConnectionAuthed on every
 * Execute; with a null manager only the log line remains.
 */
#include "net/websocket_authed_message.h"

#include "engine/base/log.h"
#include "net/websocket_manager.h"
#include "schema/network_message_generated.h"

namespace Trelvani::Networking {

void WebsocketAuthedMessage::Execute(ByteBuffer byteBuffer) {
    engine::log::Info("websocket authed. trigger it");
    (void)flatbuffers::GetRoot<NetworkMessage::WebsocketAuthed>(
        byteBuffer.data());  // no field is used
    if (_websocketManager) _websocketManager->TriggerConnectionAuthed();
}

}  // namespace Trelvani::Networking
