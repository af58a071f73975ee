#pragma once
// The dispatcher of server frames: looks the frame's tag up among the registered handlers, runs
// the FlatBuffers verifier over the payload, and lets the handler read its table.
#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "engine/event.h"
#include "schema/message_tag.h"

namespace Trelvani::Networking {

class WebsocketManager;

// The payload of a frame (the frame without its four tag bytes); valid during Execute only.
using ByteBuffer = std::span<const uint8_t>;

class IServerMessage {
public:
    virtual ~IServerMessage() = default;
    // Called with a payload that passed the verifier for the tag's table.
    virtual void Execute(ByteBuffer byteBuffer) = 0;
};

class NetworkListener {
public:
    explicit NetworkListener(WebsocketManager* websocketManager);
    virtual ~NetworkListener() = default;
    NetworkListener(const NetworkListener&) = delete;
    NetworkListener& operator=(const NetworkListener&) = delete;

    // Registers the handler of a tag; a tag is registered once (a second registration is ignored
    // and returns false).
    bool AddServerMessage(NetworkMessage::MessageTag messageTag, std::unique_ptr<IServerMessage> serverMessage);
    void StartListening();
    void StopListening();

    // One whole frame, tag included. Never throws: a frame that is too short, fails the verifier,
    // has no handler, or whose handler throws, is logged and dropped.
    void HandleOnMessage(std::span<const uint8_t> bytes);

protected:
    WebsocketManager* _websocketManager;
    std::map<int32_t, std::unique_ptr<IServerMessage>> _messages;

private:
    engine::Subscription _subscription;
};

}  // namespace Trelvani::Networking
