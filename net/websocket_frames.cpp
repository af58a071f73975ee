/*
 * Turns received bytes into whole messages and ping, close or failure events, encodes the client's
 * own frames, and hands results from one thread to another. FrameReader::Feed keeps its place in
 * fields, so a chunk may end at any byte, and it puts finished messages into an Inbox.
 * ReceiveQueue joins such batches under a lock until TakeAll swaps them out. When the queue
 * reaches its bound, Push returns false, and the next TakeAll calls the drained callback so that
 * reading can go on.
 */
#include "net/websocket_frames.h"

#include <algorithm>
#include <cstring>
#include <random>

#include <openssl/rand.h>

namespace Trelvani::Networking {

namespace {

constexpr uint16_t kProtocolError = 1002;
constexpr uint16_t kInvalidData = 1007;
constexpr uint16_t kTooBig = 1009;
// An assembly buffer grown beyond this by a large message is released once that message is out.
constexpr std::size_t kKeptAssemblyCapacity = 64u << 10;

bool IsControl(uint8_t opcode) { return (opcode & 0x8) != 0; }

// Status codes a peer may put in a close frame (RFC 6455 7.4, with the IANA registrations).
bool ValidCloseCode(uint16_t code) {
    // What passes in the end is 1000 to 1003, 1007 to 1014 and 3000 to 4999; 1005, 1006 and 1015
    // only ever describe a close locally and may not be sent.
    if (code < 1000 || code >= 5000) return false;
    if (code == 1004 || code == 1005 || code == 1006 || code == 1015) return false;
    if (code >= 1016 && code < 3000) return false;
    return true;
}

}  // namespace

// ---- Inbox ------------------------------------------------------------------------------------

void Inbox::Add(Kind kind, uint16_t code, std::span<const uint8_t> data, uint8_t opcode) {
    // A frame's four tag bytes fill the gap up to the boundary, so its payload lands on it: with 5
    // bytes stored, pad is 7, the entry starts at 12 and the payload at 16.
    std::size_t offset = bytes_.size();
    const std::size_t pad = (12 - offset % 8) % 8;  // the entry starts 4 bytes before an 8-boundary
    bytes_.insert(bytes_.end(), pad, 0);
    offset += pad;
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    entries_.push_back(Entry{kind, opcode, code, static_cast<uint32_t>(offset),
                             static_cast<uint32_t>(data.size())});
}

void Inbox::Append(Inbox& other) {
    if (other.Empty()) return;
    // An empty inbox trades storage with `other` instead of copying. Clear comes first because
    // `other` receives this inbox's old storage and has to end up empty.
    if (Empty()) {
        Clear();
        Swap(other);
        return;
    }
    std::size_t base = bytes_.size();
    // With 13 bytes stored base becomes 16, so an entry at offset 4 of `other` moves to 20, again
    // 4 bytes before a boundary.
    base += (8 - base % 8) % 8;  // keeps every offset of `other` on its place against 8 bytes
    bytes_.resize(base);
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    for (Entry e : other.entries_) {
        e.offset += static_cast<uint32_t>(base);
        entries_.push_back(e);
    }
    other.Clear();
}

// ---- FrameReader ------------------------------------------------------------------------------

FrameReader::Step FrameReader::Failed(std::size_t consumed, uint16_t code, std::string reason) {
    // Final for the connection: once done_ is set, Feed swallows whatever follows and reports
    // nothing more.
    done_ = true;
    failCode_ = code;
    failReason_ = std::move(reason);
    return {consumed, Event::Fail};
}

// Needs the first two header bytes in hdr_; the length code in the second decides how many more
// belong to the header.
std::size_t FrameReader::HeaderSize() const {
    const uint8_t len = hdr_[1] & 0x7F;
    return len == 126 ? 4 : len == 127 ? 10 : 2;  // server frames carry no masking key
}

// Checks a complete header before any of its payload is taken. On success the fields describe the
// new frame; on false `failure` holds the step for Feed to return.
bool FrameReader::StartFrame(std::size_t consumed, Step& failure) {
    const uint8_t b0 = hdr_[0];
    const uint8_t b1 = hdr_[1];
    fin_ = (b0 & 0x80) != 0;
    opcode_ = b0 & 0x0F;
    if (b0 & 0x70) {
        failure = Failed(consumed, kProtocolError, "reserved bits set in a frame");
        return false;
    }
    if (b1 & 0x80) {
        failure = Failed(consumed, kProtocolError, "masked frame from the server");
        return false;
    }
    uint64_t len = b1 & 0x7F;
    if (len == 126) {
        // Big-endian: the bytes 01 00 give 256. A value below 126 would have fitted the second
        // header byte.
        len = (uint64_t{hdr_[2]} << 8) | hdr_[3];
        if (len < 126) {
            failure = Failed(consumed, kProtocolError, "frame length not in its shortest form");
            return false;
        }
    } else if (len == 127) {
        len = 0;
        for (int k = 2; k < 10; ++k) len = (len << 8) | hdr_[k];
        if ((len >> 63) != 0 || len < 65536) {
            failure = Failed(consumed, kProtocolError, "frame length not in its shortest form");
            return false;
        }
    }
    if (IsControl(opcode_)) {
        if (opcode_ != 8 && opcode_ != 9 && opcode_ != 10) {
            failure = Failed(consumed, kProtocolError, "unknown control opcode");
            return false;
        }
        // Also keeps Feed's copy into control_ within the array, since a control payload may
        // arrive in several pieces.
        if (!fin_ || len > sizeof(control_)) {
            failure = Failed(consumed, kProtocolError, "fragmented or oversized control frame");
            return false;
        }
        controlSize_ = 0;
    } else {
        if (opcode_ > 2) {
            failure = Failed(consumed, kProtocolError, "unknown data opcode");
            return false;
        }
        // fragmented_ is true from the end of an unfinished data frame to the end of its last
        // continuation, so it tells which of the two opcodes may come next.
        if (opcode_ == 0 && !fragmented_) {
            failure = Failed(consumed, kProtocolError, "continuation frame without a message");
            return false;
        }
        if (opcode_ != 0 && fragmented_) {
            failure = Failed(consumed, kProtocolError, "new message inside a fragmented one");
            return false;
        }
        // A continuation keeps text_ and the validator's state, as a character may be split
        // between two fragments. Control frames in between leave both alone too.
        if (opcode_ != 0) {
            text_ = opcode_ == 1;
            utf8_.Reset();
        }
        // Compares against the room left, so a huge len cannot overflow a sum. With a limit of 100
        // and 70 bytes assembled, a frame of 31 is refused before its payload is read.
        if (len > maxMessage_ - std::min(maxMessage_, assembly_.size())) {
            failure = Failed(consumed, kTooBig,
                             "message of " + std::to_string(assembly_.size() + len) +
                                 " bytes or more exceeds the limit of " +
                                 std::to_string(maxMessage_) + " bytes");
            return false;
        }
    }
    remaining_ = len;
    return true;
}

// Runs once the whole control payload is in control_. A ping leaves the reader usable, while a
// close, valid or not, ends it.
FrameReader::Event FrameReader::FinishControl() {
    switch (opcode_) {
        case 9:
            return Event::Ping;
        case 10:
            return Event::None;  // an unsolicited pong needs no answer
        default:
            break;
    }
    done_ = true;
    if (controlSize_ == 1) {
        failCode_ = kProtocolError;
        failReason_ = "close frame with a one-byte payload";
        return Event::Fail;
    }
    // Stays 0 when the close frame has no payload; otherwise the bytes 03 E8 give 1000.
    closeCode_ = 0;
    if (controlSize_ >= 2) {
        closeCode_ = static_cast<uint16_t>((control_[0] << 8) | control_[1]);
        if (!ValidCloseCode(closeCode_)) {
            failCode_ = kProtocolError;
            failReason_ = "close frame with the invalid status " + std::to_string(closeCode_);
            return Event::Fail;
        }
        if (!IsValidUtf8({control_ + 2, controlSize_ - 2})) {
            failCode_ = kInvalidData;
            failReason_ = "close frame whose reason is not valid UTF-8";
            return Event::Fail;
        }
    }
    return Event::Close;
}

// `last` marks the end of the message, not of the frame or chunk; only there is an unfinished
// character an error.
bool FrameReader::CheckText(std::span<const uint8_t> bytes, bool last) {
    if (!utf8_.Feed(bytes)) {
        done_ = true;
        failCode_ = kInvalidData;
        failReason_ = "text message that is not valid UTF-8";
        return false;
    }
    if (last && !utf8_.Complete()) {
        done_ = true;
        failCode_ = kInvalidData;
        failReason_ = "text message that ends inside a UTF-8 sequence";
        return false;
    }
    return true;
}

// Parses until the chunk is used up or an event needs the caller. After Event::None all bytes are
// consumed; after a ping the caller has to feed the rest, starting at the returned count.
FrameReader::Step FrameReader::Feed(std::span<const uint8_t> bytes, Inbox& out) {
    const std::size_t n = bytes.size();
    if (done_) return {n, Event::None};
    const uint8_t* p = bytes.data();
    std::size_t i = 0;
    while (true) {
        if (!inPayload_) {
            // The header is collected in hdr_ across calls, first the two fixed bytes, then the
            // extended length they announce.
            if (headerHave_ < 2) {
                const std::size_t take = std::min<std::size_t>(2 - headerHave_, n - i);
                std::memcpy(hdr_ + headerHave_, p + i, take);
                headerHave_ += take;
                i += take;
                if (headerHave_ < 2) return {i, Event::None};
            }
            const std::size_t need = HeaderSize();
            if (headerHave_ < need) {
                const std::size_t take = std::min(need - headerHave_, n - i);
                std::memcpy(hdr_ + headerHave_, p + i, take);
                headerHave_ += take;
                i += take;
                if (headerHave_ < need) return {i, Event::None};
            }
            Step failure{};
            if (!StartFrame(i, failure)) return failure;
            // Reset here for the next header; inPayload_ makes a later call resume in the payload
            // with remaining_ bytes to go.
            headerHave_ = 0;
            inPayload_ = true;
        }
        const std::size_t avail = n - i;
        if (IsControl(opcode_)) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<uint64_t>(remaining_, avail));
            std::memcpy(control_ + controlSize_, p + i, take);
            controlSize_ += take;
            remaining_ -= take;
            i += take;
            if (remaining_ != 0) return {i, Event::None};
            inPayload_ = false;
            const Event e = FinishControl();
            if (e != Event::None) return {i, e};
            continue;
        }
        // Both tests are needed: assembly_ holds the start of a frame cut by a chunk end, and
        // fragmented_ covers a first fragment that was empty. An empty message also passes here,
        // with remaining_ at 0.
        if (fin_ && !fragmented_ && assembly_.empty() && avail >= remaining_) {
            // The common case: a whole message inside the chunk, copied once into the batch.
            const auto len = static_cast<std::size_t>(remaining_);
            const auto payload = bytes.subspan(i, len);
            if (text_ && !CheckText(payload, true)) return {i, Event::Fail};
            out.AddMessage(opcode_, payload);
            i += len;
            remaining_ = 0;
            inPayload_ = false;
            continue;
        }
        const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(remaining_, avail));
        // Checked as it comes, so invalid text fails before the rest of its message arrives.
        if (text_ && !CheckText({p + i, take}, fin_ && take == remaining_)) return {i, Event::Fail};
        assembly_.insert(assembly_.end(), p + i, p + i + take);
        remaining_ -= take;
        i += take;
        if (remaining_ != 0) return {i, Event::None};
        inPayload_ = false;
        // The frame is complete but its message is not, so the bytes stay in assembly_ for the
        // continuation.
        if (!fin_) {
            fragmented_ = true;
            continue;
        }
        fragmented_ = false;
        // opcode_ is 0 if the last frame was a continuation, so the type comes from text_, set by
        // the first frame.
        out.AddMessage(text_ ? 1 : 2, assembly_);
        assembly_.clear();
        // clear() keeps the capacity, so swapping with an empty vector is what gives the memory
        // back.
        if (assembly_.capacity() > kKeptAssemblyCapacity) std::vector<uint8_t>().swap(assembly_);
    }
}

// ---- client frames ----------------------------------------------------------------------------

std::vector<uint8_t> EncodeClientFrame(Opcode opcode, std::span<const uint8_t> payload) {
    std::vector<uint8_t> out;
    const std::size_t n = payload.size();
    // The longest header is 14 bytes: 2 fixed, 8 of length and 4 of key.
    out.reserve(n + 14);
    out.push_back(static_cast<uint8_t>(0x80 | static_cast<uint8_t>(opcode)));
    if (n < 126) {
        out.push_back(static_cast<uint8_t>(0x80 | n));
    } else if (n < 65536) {
        // The high bit marks the frame as masked. A payload of 300 bytes is announced as FE 01 2C.
        out.push_back(0x80 | 126);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(0x80 | 127);
        for (int k = 7; k >= 0; --k) out.push_back(static_cast<uint8_t>(uint64_t{n} >> (8 * k)));
    }
    uint8_t key[4];
    if (RAND_bytes(key, sizeof(key)) != 1) {
        static thread_local std::mt19937 fallback{std::random_device{}()};
        const uint32_t r = fallback();
        std::memcpy(key, &r, sizeof(key));
    }
    out.insert(out.end(), key, key + 4);
    const std::size_t start = out.size();
    out.insert(out.end(), payload.begin(), payload.end());
    // The key repeats every four bytes, so payload byte 5 is combined with key[1]; the peer undoes
    // it with the same XOR.
    for (std::size_t k = 0; k < n; ++k) out[start + k] ^= key[k % 4];
    return out;
}

std::vector<uint8_t> ClosePayload(uint16_t code) {
    // No status is expressed by an empty payload, which FinishControl likewise reads as 0; 1000
    // becomes 03 E8.
    if (code == 0) return {};
    return {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
}

// ---- ReceiveQueue -----------------------------------------------------------------------------

namespace {
std::size_t Footprint(const Inbox& inbox) {
    // Entries count as well, so a flood of empty messages also reaches the bound.
    return inbox.ByteSize() + inbox.Entries().size() * sizeof(Inbox::Entry);
}
}  // namespace

// The batch is taken in either case; false only tells the reader to pause, so the bound can be
// passed by the last batch.
bool ReceiveQueue::Push(Inbox& staged) {
    std::lock_guard lock(mutex_);
    queue_.Append(staged);
    if (Footprint(queue_) < bound_) return true;
    held_ = true;
    return false;
}

// Notices are queued without looking at the bound, so an error or close gets through even while
// the reader is held.
void ReceiveQueue::PushText(Inbox::Kind kind, std::string_view text) {
    std::lock_guard lock(mutex_);
    queue_.AddText(kind, text);
}

void ReceiveQueue::PushClose(uint16_t code) {
    std::lock_guard lock(mutex_);
    // Queued behind the messages already there, so the owner sees those before the close.
    queue_.Add(Inbox::Close, code);
}

void ReceiveQueue::PushOpen() {
    std::lock_guard lock(mutex_);
    queue_.Add(Inbox::Open, 0);
}

void ReceiveQueue::PushCaught() {
    std::lock_guard lock(mutex_);
    // Not delivered to callbacks: WebsocketClient::Pump answers this entry by posting
    // OwnerCaughtUp to the session.
    queue_.Add(Inbox::Caught, 0);
}

void ReceiveQueue::SetOnDrained(std::function<void()> onDrained) {
    // Locked because TakeAll reads the callback on the owner's thread.
    std::lock_guard lock(mutex_);
    onDrained_ = std::move(onDrained);
}

bool ReceiveQueue::TakeAll(Inbox& batch) {
    std::lock_guard lock(mutex_);
    if (queue_.Empty()) return false;
    // The caller's old batch becomes the new queue and is cleared at once, so the lock is held for
    // a swap and not for a copy.
    batch.Swap(queue_);
    queue_.Clear();
    if (held_) {
        // Cleared before the callback so that one hold leads to one call; a later Push that
        // reaches the bound sets it again.
        held_ = false;
        if (onDrained_) onDrained_();  // only posts the next read to the io thread
    }
    return true;
}

}  // namespace Trelvani::Networking
