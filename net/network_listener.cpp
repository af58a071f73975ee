/*
 * Routes server frames to the handlers registered for their tags. AddServerMessage stores a
 * handler, which the map owns and the array merely points at, and StartListening subscribes
 * HandleOnMessage to the manager's messages. From there a frame passes through tag, lookup,
 * alignment and verification before its handler runs; a step that fails logs a warning and drops
 * the frame.
 */
#include "net/network_listener.h"

#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "net/websocket_manager.h"
#include "schema/frame.h"

namespace Trelvani::Networking {

namespace log = engine::log;

NetworkListener::NetworkListener(WebsocketManager* websocketManager)
    : _websocketManager(websocketManager) {}

bool NetworkListener::AddServerMessage(NetworkMessage::MessageTag messageTag,
                                       std::unique_ptr<IServerMessage> serverMessage) {
    if (!serverMessage) return false;
    const auto tag = static_cast<int32_t>(messageTag);
    // Taken before the move below, which leaves serverMessage empty.
    IServerMessage* handler = serverMessage.get();
    if (!_messages.emplace(tag, std::move(serverMessage)).second) return false;
    if (tag >= 0 && tag < kDirectTags) _direct[static_cast<std::size_t>(tag)] = handler;
    _order.push_back(tag);
    return true;
}

// Tag 3 is a plain array read, while 64 or a negative tag goes through the map.
IServerMessage* NetworkListener::Lookup(int32_t tag) const {
    if (tag >= 0 && tag < kDirectTags) return _direct[static_cast<std::size_t>(tag)];
    auto it = _messages.find(tag);
    return it == _messages.end() ? nullptr : it->second.get();
}

void NetworkListener::StartListening() {
    if (!_websocketManager || _subscription.Active()) return;
    _subscription = _websocketManager->OnMessage.Subscribe(
        [this](std::span<const uint8_t> bytes) { HandleOnMessage(bytes); });
}

void NetworkListener::StopListening() { _subscription.Reset(); }

void NetworkListener::HandleOnMessage(std::span<const uint8_t> bytes) {
    auto tag = NetworkMessage::ReadFrameTag(bytes);
    if (!tag) {
        log::Warning("message shorter than its tag ignored ({} bytes)", bytes.size());
        return;
    }
    // The payload is read in place: it starts four bytes into the message, so it keeps the 4-byte
    // alignment every field of the schema needs, and the view lives as long as the call.
    const ByteBuffer payload = bytes.subspan(NetworkMessage::kFrameTagSize);
    if (FrameLogging()) {
        log::Info("MessageTag {}", *tag);
        log::Info("trimmerd length {}", payload.size());
    }
    // Looked up before the copy and the verifier, so an unknown tag costs neither.
    IServerMessage* handler = Lookup(*tag);
    if (!handler) {
        log::Warning("command not found {}", NetworkMessage::MessageTagText(*tag));
        return;
    }
    // Declared outside the branch because `view` may point into it until Execute returns.
    std::vector<uint8_t> aligned;
    ByteBuffer view = payload;
    if (reinterpret_cast<uintptr_t>(payload.data()) % 4 != 0) {  // a caller's odd buffer
        aligned.assign(payload.begin(), payload.end());
        view = aligned;
    }
    // Must come before Execute: TableMessage reads the root table without checking it.
    if (!NetworkMessage::VerifyPayload(*tag, view)) {
        log::Warning("frame dropped: payload of {} failed verification",
                     NetworkMessage::MessageTagText(*tag));
        return;
    }
    engine::Guarded([&] { return "handler of " + NetworkMessage::MessageTagText(*tag); },
                    [&] { handler->Execute(view); });
}

}  // namespace Trelvani::Networking
