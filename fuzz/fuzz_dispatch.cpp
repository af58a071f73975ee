// Fuzz target: the channel's receive path. The input is taken twice: as one received WebSocket
// message (RPC answers of tag 0, and the game scene's dispatcher with every registered handler),
// and as the bytes of a connection, cut in two where its first byte says, through the frame
// reader, each message it finds handed on as the per-frame pump hands it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/websocket_frames.h"
#include "net/websocket_manager.h"
#include "player/gameplay_network_listener.h"

namespace {
struct Channel {
    Trelvani::Networking::WebsocketManager manager;
    Trelvani::UserModel model;
    Trelvani::Networking::GameplayNetworkListener listener{&manager, &model};
    Trelvani::Networking::RpcResult pending =
        manager.SendRpcAsync(Trelvani::Networking::SpecBattlegroundRpc{"r1"});
    Channel() { listener.StartListening(); }
};

using Trelvani::Networking::FrameReader;
using Trelvani::Networking::Inbox;

// Feeds one piece; false once the reader has ended the connection (close or failure).
bool Feed(FrameReader& reader, std::span<const uint8_t> piece, Inbox& inbox) {
    while (true) {
        const auto step = reader.Feed(piece, inbox);
        if (step.consumed > piece.size()) __builtin_trap();
        piece = piece.subspan(step.consumed);
        switch (step.event) {
            case FrameReader::Event::Ping:
                if (reader.PingPayload().size() > 125) __builtin_trap();
                continue;
            case FrameReader::Event::None:
                if (!piece.empty()) __builtin_trap();  // None means all was taken
                return true;
            default:
                return false;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Channel* channel = new Channel;  // lives for the whole run
    channel->manager.HandleMessage(std::vector<uint8_t>(data, data + size));

    if (size == 0) return 0;
    const std::span<const uint8_t> stream(data, size);
    const std::size_t cut = data[0] % size;
    FrameReader reader;
    Inbox inbox;
    if (Feed(reader, stream.first(cut), inbox)) Feed(reader, stream.subspan(cut), inbox);
    std::size_t total = 0;
    for (const auto& e : inbox.Entries()) {
        const auto message = inbox.Data(e);
        total += message.size();
        // Every payload after its tag is 8-byte aligned; no message holds more than was read.
        if (reinterpret_cast<uintptr_t>(message.data() + 4) % 8 != 0) __builtin_trap();
        if (total > size) __builtin_trap();
        channel->manager.HandleFrame(message);
    }
    return 0;
}
