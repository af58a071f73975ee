#pragma once
// The dispatcher of server frames: looks the frame's tag up among the registered handlers, runs
// the FlatBuffers verifier over the payload, and lets the handler read its table.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/base/event.h"
#include "schema/message_tables.h"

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

// The adapter behind a typed registration: reads the (verified) root table of its tag and hands
// it to a function.
template <typename Table>
class TableMessage final : public IServerMessage {
public:
    explicit TableMessage(std::function<void(const Table&)> handler)
        : _handler(std::move(handler)) {}
    void Execute(ByteBuffer byteBuffer) override {
        _handler(*flatbuffers::GetRoot<Table>(byteBuffer.data()));
    }

private:
    std::function<void(const Table&)> _handler;
};

class NetworkListener {
public:
    explicit NetworkListener(WebsocketManager* websocketManager);
    virtual ~NetworkListener() = default;
    NetworkListener(const NetworkListener&) = delete;
    NetworkListener& operator=(const NetworkListener&) = delete;

    // Registers the handler of a tag; a tag is registered once (a second registration is ignored
    // and returns false).
    bool AddServerMessage(NetworkMessage::MessageTag messageTag,
                          std::unique_ptr<IServerMessage> serverMessage);
    // Registers a function over the tag's verified root table (NetworkMessage::TableOf): one
    // line per tag, `listener.On<MessageTag::GlobalReward>([](const GlobalReward& t) { ... })`.
    template <NetworkMessage::MessageTag Tag, typename F>
    bool On(F&& handler) {
        using Table = NetworkMessage::TableOf_t<Tag>;
        return AddServerMessage(Tag,
                                std::make_unique<TableMessage<Table>>(
                                    std::function<void(const Table&)>(std::forward<F>(handler))));
    }
    // The tags registered so far, in registration order.
    const std::vector<int32_t>& RegisteredTags() const { return _order; }
    void StartListening();
    void StopListening();

    // One whole frame, tag included. Never throws: a frame that is too short, fails the verifier,
    // has no handler, or whose handler throws, is logged and dropped.
    void HandleOnMessage(std::span<const uint8_t> bytes);

protected:
    WebsocketManager* _websocketManager;
    std::map<int32_t, std::unique_ptr<IServerMessage>> _messages;
    std::vector<int32_t> _order;

    // The handler of a tag, or null: the game scene's tags (below kDirectTags) by array index,
    // the others through the map.
    IServerMessage* Lookup(int32_t tag) const;

private:
    static constexpr int32_t kDirectTags = 64;
    std::array<IServerMessage*, kDirectTags> _direct{};
    engine::Subscription _subscription;
};

}  // namespace Trelvani::Networking
