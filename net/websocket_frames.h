#pragma once
// The client's side of RFC 6455 framing, without sockets (internal to net/):
//  - Inbox: a batch of notices (open, error, close, whole messages) with every message's bytes
//    stored back to back in one buffer, so a batch costs no allocation per message once its
//    buffers have grown; each message starts 4 bytes before an 8-byte boundary, so the payload
//    after its 4-byte tag is 8-byte aligned for the FlatBuffers reader.
//  - FrameReader: turns the bytes of a connection, in chunks of any size and split anywhere,
//    into whole messages (fragments joined) appended to an Inbox, and reports pings, the peer's
//    close and protocol failures to its caller.
//  - ReceiveQueue: the one structure the io thread and the owner's thread share: one lock per
//    received chunk, a bounded number of queued bytes, and back-pressure beyond the bound.
//  - EncodeClientFrame: one masked frame as the client sends it.
// Text messages and close reasons are checked as UTF-8 as they arrive (utf8_validator.h): the
// first byte that cannot belong to valid text fails the connection with 1007, even while the
// rest of the message is still on its way.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/utf8_validator.h"

namespace Trelvani::Networking {

// The largest message the client accepts (all fragments together). The back end's largest frames
// are lists (notification logs, rewards, winners) of a few kilobytes; 1 MiB leaves a wide margin
// while bounding what one hostile frame makes the client buffer. A larger message closes the
// connection with 1009 and the reason in the log.
inline constexpr std::size_t kMaxMessageSize = 1u << 20;
// Bytes of received messages (with their index) the queue holds for the owner's thread at most:
// two of the largest messages, or some 25,000 of the usual small frames, more than the back end
// sends in a second. Beyond it the io thread stops reading the socket until the owner has drained
// the queue (TCP flow control holds the back end), so a stalled main thread costs bounded memory
// and no frame is lost.
inline constexpr std::size_t kReceiveQueueBound = 2u << 20;
// Bytes of encoded messages waiting to be written at most. Commands are small and leave at once
// while the back end reads; a backlog this large means the peer has stopped reading, and the
// connection is cut rather than holding more.
inline constexpr std::size_t kSendQueueBound = 2u << 20;

class Inbox {
public:
    // Caught: a mark behind the messages that came before the peer's close or a protocol fault;
    // the owner's thread reaches it once it has handled them (internal, never delivered).
    enum Kind : uint8_t { Open, Error, Close, Message, Caught };
    struct Entry {
        Kind kind;
        uint8_t opcode;   // Message: 1 text, 2 binary
        uint16_t code;    // Close: the status
        uint32_t offset;  // Message, Error: the bytes (message or error text) in the buffer
        uint32_t size;
    };

    void Add(Kind kind, uint16_t code, std::span<const uint8_t> data = {}, uint8_t opcode = 0);
    void AddMessage(uint8_t opcode, std::span<const uint8_t> data) {
        Add(Message, 0, data, opcode);
    }
    void AddText(Kind kind, std::string_view text) {
        Add(kind, 0, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    // Moves `other`'s entries behind this batch's; `other` is left empty with its capacity.
    void Append(Inbox& other);
    void Clear() {
        bytes_.clear();
        entries_.clear();
    }

    bool Empty() const { return entries_.empty(); }
    std::size_t ByteSize() const { return bytes_.size(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    std::span<const uint8_t> Data(const Entry& e) const {
        return {bytes_.data() + e.offset, e.size};
    }
    std::string_view Text(const Entry& e) const {
        return {reinterpret_cast<const char*>(bytes_.data()) + e.offset, e.size};
    }
    void Swap(Inbox& other) noexcept {
        bytes_.swap(other.bytes_);
        entries_.swap(other.entries_);
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
};

class FrameReader {
public:
    enum class Event {
        None,   // every byte given was consumed
        Ping,   // a ping arrived (PingPayload); the caller answers with a pong
        Close,  // the peer's close frame arrived (CloseCode, 0 when it carried none)
        Fail,   // the peer broke the protocol or sent a message too big (FailCode, FailReason)
    };
    struct Step {
        std::size_t consumed;
        Event event;
    };

    explicit FrameReader(std::size_t maxMessage = kMaxMessageSize) : maxMessage_(maxMessage) {}

    // Reads frames from `bytes` and appends each whole message to `out`; stops after the first
    // event other than None (the rest of `bytes` is still to be fed). After Close or Fail the
    // reader takes nothing more.
    Step Feed(std::span<const uint8_t> bytes, Inbox& out);

    std::span<const uint8_t> PingPayload() const { return {control_, controlSize_}; }
    uint16_t CloseCode() const { return closeCode_; }
    uint16_t FailCode() const { return failCode_; }
    const std::string& FailReason() const { return failReason_; }

private:
    Step Failed(std::size_t consumed, uint16_t code, std::string reason);
    // Validates the header in hdr_ (headerSize_ bytes, complete) and sets up the payload.
    bool StartFrame(std::size_t consumed, Step& failure);
    std::size_t HeaderSize() const;
    Event FinishControl();
    // Checks the next bytes of a text message; false (and the reader failed) when invalid.
    bool CheckText(std::span<const uint8_t> bytes, bool last);

    std::size_t maxMessage_;
    uint8_t hdr_[14] = {};
    std::size_t headerHave_ = 0;
    bool inPayload_ = false;
    bool fin_ = false;
    uint8_t opcode_ = 0;
    uint64_t remaining_ = 0;
    bool fragmented_ = false;        // a message's first fragment arrived, its last not yet
    bool text_ = false;              // the message being read is text
    Utf8Validator utf8_;             // over the text message read so far
    std::vector<uint8_t> assembly_;  // a message split across chunks or fragments
    uint8_t control_[125] = {};
    std::size_t controlSize_ = 0;
    bool done_ = false;
    uint16_t closeCode_ = 0;
    uint16_t failCode_ = 0;
    std::string failReason_;
};

// One client frame: FIN set, the opcode, a fresh masking key, the masked payload.
enum class Opcode : uint8_t {
    Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10
};
std::vector<uint8_t> EncodeClientFrame(Opcode opcode, std::span<const uint8_t> payload);
// A close frame's payload: the status in network order (none for 0).
std::vector<uint8_t> ClosePayload(uint16_t code);

class ReceiveQueue {
public:
    explicit ReceiveQueue(std::size_t bound = kReceiveQueueBound) : bound_(bound) {}

    // io thread. Moves `staged` behind the queued notices (`staged` keeps a capacity). False when
    // the queue now holds `bound` bytes or more: the reader must stop reading; `onDrained` runs
    // (on the owner's thread) once the owner has taken the queue.
    bool Push(Inbox& staged);
    void PushText(Inbox::Kind kind, std::string_view text);
    void PushClose(uint16_t code);
    void PushOpen();
    void PushCaught();
    void SetOnDrained(std::function<void()> onDrained);

    // Owner's thread. Swaps the queued notices into `batch` (expected empty), so both keep their
    // capacity. False when nothing was queued.
    bool TakeAll(Inbox& batch);

private:
    std::mutex mutex_;
    Inbox queue_;
    std::size_t bound_;
    bool held_ = false;  // the reader waits for a drain
    std::function<void()> onDrained_;
};

}  // namespace Trelvani::Networking
