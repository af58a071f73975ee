// The client's own frame reading: the reader over byte streams split anywhere, the bounded
// receive queue, and a real connection to a raw peer that writes frames byte for byte as the
// test lays them out (early frames in the upgrade answer, messages split across reads, many in
// one read, fragments, pings, oversized messages, protocol faults, a close inside a batch).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "engine/base/log.h"
#include "net/websocket_client.h"
#include "net/websocket_frames.h"
#include "tests/support/pump.h"

using namespace Trelvani::Networking;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A string literal passed here ends at its first zero byte. Payloads that contain zeros must come
// in with an explicit length.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A server frame as the back end writes it: unmasked.
std::vector<uint8_t> ServerFrame(uint8_t opcode, std::span<const uint8_t> payload,
                                 bool fin = true) {
    // The top bit marks the last fragment and the low four bits hold the opcode: a complete text
    // frame starts with 0x81, a binary one with 0x82, and an unfinished binary one with 0x02.
    std::vector<uint8_t> out{static_cast<uint8_t>((fin ? 0x80 : 0) | opcode)};
    const std::size_t n = payload.size();
    // The length takes one of three forms: up to 125 directly in the second byte, up to 65535 as
    // marker 126 with two bytes, and above that as marker 127 with eight. The high byte comes
    // first, so 300 is written as 126, 1, 44.
    if (n < 126) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 65536) {
        out.push_back(126);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(127);
        // Writes eight bytes from the highest down: 70000 becomes five zeros, then 1, 17 and 112.
        // Widening to 64 bits keeps the shift by 56 valid where size_t is narrower.
        for (int k = 7; k >= 0; --k) out.push_back(static_cast<uint8_t>(uint64_t{n} >> (8 * k)));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
std::vector<uint8_t> ServerFrame(uint8_t opcode, std::string_view payload, bool fin = true) {
    return ServerFrame(opcode, Bytes(payload), fin);
}
// The status is the whole payload, high byte first: 1000 is 3, 232. A close with a reason is built
// through ServerFrame instead.
std::vector<uint8_t> CloseFrame(uint16_t code) {
    const uint8_t p[] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    return ServerFrame(8, std::span<const uint8_t>(p, 2));
}
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What one run of the reader produced. close and fail stay empty unless the reader reports that
// event, so a test can tell "no failure" from any status.
struct Read {
    std::vector<std::string> messages;
    std::vector<std::string> pings;
    std::optional<uint16_t> close;
    std::optional<uint16_t> fail;
};

// Feeds `stream` to a fresh reader in the given pieces and collects what it reports.
Read FeedInPieces(std::span<const uint8_t> stream, const std::vector<std::size_t>& cuts,
                  std::size_t maxMessage = kMaxMessageSize) {
    FrameReader reader(maxMessage);
    Inbox inbox;
    Read out;
    std::size_t from = 0;
    // Feeds one piece until it is used up or the reader reports an end. Feed may stop in the
    // middle of a piece, so the consumed part is cut off before the next call.
    auto feed = [&](std::span<const uint8_t> piece) {
        while (true) {
            auto step = reader.Feed(piece, inbox);
            piece = piece.subspan(step.consumed);
            if (step.event == FrameReader::Event::Ping) {
                // The payload is copied before the next Feed, which may change what the reader
                // holds. A ping does not end the piece, so the loop goes on with the rest.
                auto p = reader.PingPayload();
                out.pings.emplace_back(p.begin(), p.end());
                continue;
            }
            if (step.event == FrameReader::Event::Close) out.close = reader.CloseCode();
            if (step.event == FrameReader::Event::Fail) out.fail = reader.FailCode();
            // A close or a fault ends this piece, but later pieces are still fed to the same
            // reader, which must then take no more messages from them.
            if (piece.empty() || step.event != FrameReader::Event::None) break;
        }
    };
    // Cuts are ascending offsets into the whole stream: for {3} the pieces are bytes 0 to 2 and
    // then the rest. An empty list feeds everything at once.
    for (std::size_t cut : cuts) {
        feed(stream.subspan(from, cut - from));
        from = cut;
    }
    feed(stream.subspan(from));
    // Messages are collected from the inbox only at the end, so their order there is the order in
    // which the reader completed them.
    for (const auto& e : inbox.Entries()) {
        auto d = inbox.Data(e);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.data() + 4) % 8, 0u)
            << "the payload after the tag is 8-byte aligned";
        out.messages.emplace_back(d.begin(), d.end());
    }
    return out;
}

}  // namespace

TEST(FrameReader, WholeMessagesWhereverTheStreamIsCut) {
    const std::string big(70000, 'b');  // 64-bit length form
    const std::string mid(300, 'm');    // 16-bit length form
    const auto stream = Join({
        ServerFrame(2, "one"), ServerFrame(1, "tw", false),  // fragmented text ...
        ServerFrame(9, "ping-in-between"),  // ... with a ping between its fragments
        ServerFrame(0, "o", false),
        ServerFrame(0, "", true),             // ... ending in an empty continuation
        ServerFrame(10, "unsolicited pong"),  // ignored
        ServerFrame(2, mid), ServerFrame(2, ""), ServerFrame(2, big), CloseFrame(4002),
        ServerFrame(2, "after the close"),  // never read
    });
    // The two text fragments "tw" and "o" join to "two", and the empty binary frame counts as a
    // message. Pings and pongs are left out.
    const std::vector<std::string> expected = {"one", "two", mid, "", big};
    // In one piece, cut at every point, and byte by byte.
    std::vector<std::vector<std::size_t>> plans = {{}};
    // Cuts at each offset below 400, then at every 997th. The headers up to that of the 70000-byte
    // message, at offset 355, lie in the first range; past them comes mostly its payload, where
    // sampling is enough.
    for (std::size_t k = 1; k < stream.size(); k += (k < 400 ? 1 : 997)) plans.push_back({k});
    // The harshest plan: the reader sees one byte at a time and has to keep its state across each
    // boundary of headers, lengths and payloads.
    std::vector<std::size_t> everyByte;
    for (std::size_t k = 1; k < stream.size(); ++k) everyByte.push_back(k);
    plans.push_back(everyByte);
    for (const auto& cuts : plans) {
        SCOPED_TRACE(cuts.size() == 1 ? "cut at " + std::to_string(cuts[0])
                                      : std::to_string(cuts.size()) + " cuts");
        const Read r = FeedInPieces(stream, cuts);
        ASSERT_EQ(r.messages, expected);
        EXPECT_EQ(r.pings, std::vector<std::string>{"ping-in-between"});
        // The close comes after the large message, so its code also shows that the reader stayed
        // in step with the frames up to there.
        EXPECT_EQ(r.close, 4002);
        EXPECT_FALSE(r.fail);
    }
}

TEST(FrameReader, ProtocolFaultsAndOversizedMessagesFail) {
    // In the second byte, 0x81 is the mask bit with length 1; four key bytes and one payload byte
    // follow. Only a client may mask its frames.
    const uint8_t maskedHeader[] = {0x82, 0x81, 1, 2, 3, 4, 'x'};
    // Five bytes fit into the short form, so announcing them with marker 126 breaks the rule of
    // the shortest form.
    const uint8_t longFormForShort[] = {0x82, 126, 0, 5, 'a', 'b', 'c', 'd', 'e'};
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        uint16_t code;
    };
    // Broken framing fails with 1002, too much data with 1009. In the reserved-bit case 0xC2 is
    // 0x82 with 0x40 added, and status 1005 must not appear in a real close frame.
    const Case cases[] = {
        {"masked server frame", {std::begin(maskedHeader), std::end(maskedHeader)}, 1002},
        {"reserved bit", {0xC2, 0x01, 'x'}, 1002},
        {"unknown data opcode", {0x83, 0x00}, 1002},
        {"unknown control opcode", {0x8B, 0x00}, 1002},
        {"continuation without a message", ServerFrame(0, "x"), 1002},
        {"new message inside a fragmented one",
         Join({ServerFrame(2, "a", false), ServerFrame(2, "b")}), 1002},
        {"fragmented ping", ServerFrame(9, "p", false), 1002},
        {"one-byte close", ServerFrame(8, "x"), 1002},
        {"close with a reserved status", CloseFrame(1005), 1002},
        {"length not in its shortest form",
         {std::begin(longFormForShort), std::end(longFormForShort)},
         1002},
        {"one frame above the limit", ServerFrame(2, std::string(101, 'x')), 1009},
        {"fragments above the limit together",
         Join({ServerFrame(2, std::string(60, 'x'), false), ServerFrame(0, std::string(41, 'y'))}),
         1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is set to 100 bytes so that short streams can exceed it: 101 in one frame, or
        // 60 and 41 in two fragments that are each below it.
        const Read r = FeedInPieces(c.stream, {}, 100);
        EXPECT_EQ(r.fail, c.code);
        // A message that fails part of the way must not leave its first fragment behind as a
        // message.
        EXPECT_TRUE(r.messages.empty());
    }
    EXPECT_EQ(FeedInPieces(ServerFrame(2, std::string(100, 'x')), {}, 100).messages.size(), 1u)
        << "a message of exactly the limit is accepted";
}

// Text messages are UTF-8 over all their fragments together: a character may be split across
// fragments and reads, while a byte that cannot belong to valid text fails with 1007, and so
// does a message that ends inside a character or a close reason that is not UTF-8.
TEST(FrameReader, TextIsCheckedAsUtf8AcrossFragmentsWhereverTheStreamIsCut) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        std::vector<std::string> messages;  // before the failure, if any
        std::optional<uint16_t> fail;
    };
    // Five Greek letters of 2, 3, 2, 2 and 2 bytes, 11 in all. The first case cuts them after
    // bytes 3 and 6, both times inside a letter, so checking the fragments one by one would reject
    // valid text.
    const std::string kosme = "\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5";
    const Case cases[] = {
        {"valid text in fragments split inside characters",
         Join({ServerFrame(1, "\xce\xba\xe1", false), ServerFrame(0, "\xbd\xb9\xcf", false),
               ServerFrame(0, "\x83\xce\xbc\xce\xb5")}),
         {kosme},
         std::nullopt},
        {"binary is not text", ServerFrame(2, "\xff\xfe"), {"\xff\xfe"}, std::nullopt},
        {"a surrogate in the second fragment",
         Join({ServerFrame(2, "bin"), ServerFrame(1, kosme, false),
               ServerFrame(0, "\xed\xa0\x80", false), ServerFrame(0, "edited")}),
         {"bin"},
         1007},
        {"ends inside a character", Join({ServerFrame(1, "ok\xf0\x9f")}), {}, 1007},
        {"the last fragment ends inside a character",
         Join({ServerFrame(1, "ok", false), ServerFrame(0, "\xf0\x9f\x98")}),
         {},
         1007},
        {"above U+10FFFF", ServerFrame(1, "\xf4\x90\x80\x80"), {}, 1007},
        {"close with a valid reason", ServerFrame(8, "\x03\xe8" + kosme), {}, std::nullopt},
        {"close reason cut inside a character", ServerFrame(8, "\x03\xe8\xce"), {}, 1007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cut 0 stands for the uncut stream; the other values split it once at each possible
        // offset. The result must be the same wherever a read happens to end.
        for (std::size_t cut = 0; cut < c.stream.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            const Read r = FeedInPieces(
                c.stream, cut == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{cut});
            // A message completed before the fault stays: "bin" is still reported although the
            // text after it fails with 1007.
            EXPECT_EQ(r.messages, c.messages);
            EXPECT_EQ(r.fail, c.fail);
        }
    }
}

// Invalid text fails at once, while most of its message is still to come.
TEST(FrameReader, InvalidTextFailsBeforeTheRestOfItsMessageArrives) {
    // The bytes C0 AF are an overlong form of "/", which UTF-8 forbids, and C0 cannot begin a
    // valid character at all.
    const std::string text = "valid start \xc0\xaf then much more " + std::string(5000, 'x');
    // The first frame takes 17 bytes and the header of the second 4, so after "valid start " the
    // bad bytes are at offsets 33 and 34, inside the 60 bytes fed below.
    const auto stream = Join({ServerFrame(1, "first fragment ", false), ServerFrame(0, text)});
    FrameReader reader;
    Inbox inbox;
    // Only the first 60 bytes have arrived.
    auto step = reader.Feed(std::span<const uint8_t>(stream).first(60), inbox);
    // More than 5000 bytes of the message have not been fed yet, so the failure shows that the
    // text is checked as it arrives, not when the message is complete.
    EXPECT_EQ(step.event, FrameReader::Event::Fail);
    EXPECT_EQ(reader.FailCode(), 1007);
}

TEST(ReceiveQueue, HoldsTheReaderBeyondItsBoundUntilTheOwnerDrains) {
    // The bound is 1000 bytes and the chunks have 300: three make 900 and stay below it, the
    // fourth makes 1200 and goes over.
    ReceiveQueue queue(1000);
    int drained = 0;
    // Called when a drain lets a held reader continue; the counter shows how often that happens.
    queue.SetOnDrained([&] { ++drained; });
    Inbox staged, batch;
    const std::vector<uint8_t> chunk(300, 7);
    staged.Add(Inbox::Message, 0, chunk);
    EXPECT_TRUE(queue.Push(staged));
    // Push takes over the staged entries and leaves the inbox empty, ready to be filled again.
    EXPECT_TRUE(staged.Empty());
    staged.Add(Inbox::Message, 0, chunk);
    staged.Add(Inbox::Message, 0, chunk);
    EXPECT_TRUE(queue.Push(staged)) << "below the bound";
    staged.Add(Inbox::Message, 0, chunk);
    // False asks the reader to pause, but the data is not refused: the batch taken below holds
    // four entries, this one included.
    EXPECT_FALSE(queue.Push(staged)) << "the reader must stop";
    EXPECT_EQ(drained, 0);
    ASSERT_TRUE(queue.TakeAll(batch));
    EXPECT_EQ(drained, 1) << "the drain resumes the reader once";
    ASSERT_EQ(batch.Entries().size(), 4u);
    for (const auto& e : batch.Entries()) {
        auto d = batch.Data(e);
        // The content and the alignment of the entries must survive being moved from the staged
        // inbox through the queue to the batch.
        EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.end()), chunk);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.data() + 4) % 8, 0u);
    }
    batch.Clear();
    // With nothing waiting, TakeAll returns false.
    EXPECT_FALSE(queue.TakeAll(batch));
    staged.Add(Inbox::Message, 0, chunk);
    EXPECT_TRUE(queue.Push(staged));
    ASSERT_TRUE(queue.TakeAll(batch));
    // The last push stayed below the bound, so no reader was waiting and the callback must not run
    // again.
    EXPECT_EQ(drained, 1) << "no resume when the reader was not held";
}

namespace {

std::string Base64(const unsigned char* data, std::size_t n) {
    // Base64 makes 4 characters from each started group of 3 bytes, and EVP_EncodeBlock also
    // writes a final zero byte. A SHA-1 digest of 20 bytes needs 4 * 7 + 1 = 29; the resize below
    // drops the zero and leaves 28.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
    out.resize(static_cast<std::size_t>(len));
    return out;
}

// A WebSocket peer written by hand over a blocking socket: the test decides every byte and
// every write.
class RawPeer {
public:
    // Port 0 lets the system choose a free port, which Url reads back. The socket listens as soon
    // as the peer exists, so a client may connect before Accept is called.
    RawPeer() : acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}

    std::string Url() const {
        return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/ws";
    }

    // Accepts the client, reads its upgrade request and answers it, `early` in the same write.
    void Accept(const std::vector<uint8_t>& early = {}, const std::string& extraHeaders = {}) {
        // Blocks until a client connects, so the test must call Connect first.
        socket_.emplace(acceptor_.accept());
        // Without this the kernel may hold back small writes and merge them, and the tests that
        // split a frame into pieces depend on each write going out at once.
        socket_->set_option(tcp::no_delay(true));
        // read_until may read beyond the blank line. The request is cut off the front, and
        // whatever follows stays in in_ for ReadExactly.
        asio::read_until(*socket_, asio::dynamic_buffer(in_), "\r\n\r\n");
        const std::size_t end = in_.find("\r\n\r\n") + 4;
        const std::string request = in_.substr(0, end);
        in_.erase(0, end);
        const std::string field = "Sec-WebSocket-Key: ";
        const std::size_t at = request.find(field);
        ASSERT_NE(at, std::string::npos) << request;
        // Takes the value from behind the field name up to the end of its line.
        const std::string key =
            request.substr(at + field.size(), request.find("\r\n", at) - at - field.size());
        // RFC 6455 defines the answer as the Base64 form of the SHA-1 digest over the client's key
        // followed by this fixed text. A client rejects the upgrade if it does not match.
        const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        // extraHeaders must bring its own line ends, because only the blank line that closes the
        // header block is added after it.
        std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            Base64(digest, sizeof(digest)) + "\r\n" + extraHeaders + "\r\n";
        // The early frames go into the same buffer as the answer, so that the client can receive
        // them in the read that brings the headers.
        answer.append(early.begin(), early.end());
        asio::write(*socket_, asio::buffer(answer));
    }

    // Accepts the client, reads its upgrade request and writes `answer` as it is.
    void AnswerWith(const std::string& answer) {
        // Unlike Accept, this neither looks at the key nor computes an answer, so the text sent
        // can be wrong in any way the test wants.
        socket_.emplace(acceptor_.accept());
        asio::read_until(*socket_, asio::dynamic_buffer(in_), "\r\n\r\n");
        asio::write(*socket_, asio::buffer(answer));
    }

    void Write(const std::vector<uint8_t>& bytes) { asio::write(*socket_, asio::buffer(bytes)); }
    // Ends the TCP connection from this side, as a server does after the closing handshake.
    void End() {
        // The error codes are discarded because the client may have ended the connection first, in
        // which case shutdown reports an error that does not matter here.
        boost::system::error_code ignored;
        socket_->shutdown(tcp::socket::shutdown_both, ignored);
        socket_->close(ignored);
    }
    // What the client did to the TCP connection within `wait`: "open" (nothing), "end" (its FIN),
    // "reset", or "data".
    std::string WatchFor(std::chrono::milliseconds wait) {
        // Bytes already read from the socket would be invisible to poll, so they are checked
        // first.
        if (!in_.empty()) return "data";
        pollfd p{socket_->native_handle(), POLLIN, 0};
        // Zero means that the time ran out with nothing to read: the client neither sent anything
        // nor ended the connection.
        if (poll(&p, 1, static_cast<int>(wait.count())) == 0) return "open";
        char c;
        // Peeking leaves the byte in the socket for a later ReadFrame. A result of 0 is the
        // orderly end of the stream, while a reset shows up as an error.
        const ssize_t n = recv(socket_->native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) return "data";
        if (n == 0) return "end";
        return errno == ECONNRESET ? "reset" : "error";
    }

    // One frame from the client, unmasked; checks that it was masked.
    struct Frame {
        uint8_t opcode = 0;
        std::string payload;
    };
    Frame ReadFrame() {
        uint8_t h[2];
        ReadExactly(h, 2);
        EXPECT_TRUE(h[1] & 0x80) << "client frames are masked";
        // The low seven bits are the length or one of the markers 126 and 127; the top bit is the
        // mask flag checked above.
        uint64_t len = h[1] & 0x7F;
        if (len == 126) {
            uint8_t e[2];
            ReadExactly(e, 2);
            // The bytes arrive highest first: 1 and 44 give 256 + 44 = 300.
            len = (uint64_t{e[0]} << 8) | e[1];
        } else if (len == 127) {
            uint8_t e[8];
            ReadExactly(e, 8);
            len = 0;
            for (uint8_t b : e) len = (len << 8) | b;
        }
        uint8_t key[4];
        ReadExactly(key, 4);
        std::string payload(len, '\0');
        ReadExactly(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
        // Masking is an exclusive or with the four key bytes in turn, so applying it once more
        // restores the payload.
        for (std::size_t k = 0; k < payload.size(); ++k)
            payload[k] ^= static_cast<char>(key[k % 4]);
        // Only the opcode is kept. Whether the frame was the last fragment is not passed on, so a
        // caller cannot see it.
        return {static_cast<uint8_t>(h[0] & 0x0F), payload};
    }
    // Reads the status from the first two payload bytes, high byte first: 3 and 232 give 1000. A
    // payload that is too short gives 0, which is not a valid status.
    static uint16_t CodeOf(const Frame& f) {
        if (f.payload.size() < 2) return 0;
        return static_cast<uint16_t>((static_cast<uint8_t>(f.payload[0]) << 8) |
                                     static_cast<uint8_t>(f.payload[1]));
    }

private:
    // Uses up what was read along with the upgrade request before it turns to the socket, or the
    // frames would come out of order. It blocks until n bytes are there and throws if the
    // connection ends before that.
    void ReadExactly(uint8_t* out, std::size_t n) {
        const std::size_t fromBuffer = std::min(n, in_.size());
        std::memcpy(out, in_.data(), fromBuffer);
        in_.erase(0, fromBuffer);
        if (n > fromBuffer) asio::read(*socket_, asio::buffer(out + fromBuffer, n - fromBuffer));
    }

    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    std::optional<tcp::socket> socket_;
    std::string in_;  // bytes read past the upgrade request
};

struct Recorder {
    // "open", "error", "close:<code>", "msg:<binary message>", "text:<text message>"
    std::vector<std::string> events;
    // Counts text and binary messages together, so that tests can wait for a number without
    // looking through the events.
    std::size_t messages = 0;

    // The error text is kept in the event here, as "error:" plus the message, because some tests
    // check how it begins and what it names.
    void Attach(WebsocketClient& c) {
        c.SetCallbacks({
            [this] { events.push_back("open"); },
            [this](const std::string& e) { events.push_back("error:" + e); },
            [this](uint16_t code) { events.push_back("close:" + std::to_string(code)); },
            [this](MessageType type, std::vector<uint8_t>&& m) {
                ++messages;
                events.push_back((type == MessageType::Text ? "text:" : "msg:") +
                                 std::string(m.begin(), m.end()));
            },
        });
    }
    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

// Used between two writes to give the client time to read the first piece by itself; without the
// gap both could arrive in one read.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace

TEST(WebsocketReader, FramesThatCameWithTheUpgradeAnswer) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    // These frames follow the headers directly. The client may already hold them when it finishes
    // the handshake, and must pass them on rather than wait for the socket.
    peer.Accept(Join({ServerFrame(2, "first"), ServerFrame(2, "second")}));
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 2; }));
    // The open event has to come first, even though the messages arrived with the answer that
    // caused it.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "msg:first", "msg:second"}));
}

TEST(WebsocketReader, MessagesSplitAcrossReadsAndManyInOneRead) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    const std::string big(5000, 'z');
    const auto frame = ServerFrame(2, big);
    // Split inside the payload, then inside the header, each piece its own read.
    peer.Write({frame.begin(), frame.begin() + 2000});
    Pause();
    peer.Write({frame.begin() + 2000, frame.end()});
    const auto small = ServerFrame(2, std::string(300, 's'));
    // The header of this frame is 4 bytes long: opcode, marker 126, then 1 and 44 for the length.
    // The pieces end after byte 1 and byte 3, which also splits the two length bytes between
    // reads.
    peer.Write({small.begin(), small.begin() + 1});
    Pause();
    peer.Write({small.begin() + 1, small.begin() + 3});
    Pause();
    peer.Write({small.begin() + 3, small.end()});
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 2; }));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"open", "msg:" + big, "msg:" + std::string(300, 's')}));

    // Puts 2000 small frames into one write, so that a single read brings many messages and may
    // end in the middle of one.
    std::vector<uint8_t> many;
    for (int k = 0; k < 2000; ++k) {
        auto f = ServerFrame(2, "m" + std::to_string(k));
        many.insert(many.end(), f.begin(), f.end());
    }
    peer.Write(many);
    // 2 messages from the first part and 2000 from this one.
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 2002; }));
    // The first three entries are "open" and the two earlier messages, so message k is at index 3
    // + k.
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(rec.events[3 + k], "msg:m" + std::to_string(k));
}

TEST(WebsocketReader, FragmentsJoinAndPingsAreAnsweredBetweenThem) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    // The text message is left open with a ping behind its first fragment. Control frames may come
    // between fragments and must not disturb the joining.
    peer.Write(Join({ServerFrame(2, "before"), ServerFrame(9, "p1"), ServerFrame(1, "frag", false),
                     ServerFrame(9, "p2")}));
    Pause();
    peer.Write(
        Join({ServerFrame(0, "men", false), ServerFrame(0, "ted"), ServerFrame(2, "after")}));
    // Three messages: the joined text counts once and the pings do not count.
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 3; }));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"open", "msg:before", "text:fragmented", "msg:after"}));
    // Both pings came in one read: one pong answers, with the later ping's payload.
    auto pong = peer.ReadFrame();
    EXPECT_EQ(pong.opcode, 10);
    EXPECT_EQ(pong.payload, "p2");
}

TEST(WebsocketReader, ACloseInsideABatchEndsItThere) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    // All four frames go out in one write, so the client may already hold the last one when it
    // meets the close. It must not deliver it.
    peer.Write(Join(
        {ServerFrame(2, "a"), ServerFrame(2, "b"), CloseFrame(4002), ServerFrame(2, "never")}));
    // The peer does not end the connection in this test; the client has to reach Closed with the
    // peer's status all the same.
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); },
                                       [&] { return client.State() == WebSocketState::Closed; }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "msg:a", "msg:b", "close:4002"}));
    auto reply = peer.ReadFrame();
    EXPECT_EQ(reply.opcode, 8);
    EXPECT_EQ(RawPeer::CodeOf(reply), 4002) << "the close is answered with its status";
}

TEST(WebsocketReader, OversizedMessagesAndProtocolFaultsCloseWithTheirStatus) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t code;
        const char* logged;
    };
    // One byte more than the limit is announced in the header, which is enough to reject the
    // message.
    std::vector<uint8_t> tooBig = ServerFrame(2, std::string(kMaxMessageSize + 1, 'x'));
    tooBig.resize(5000);  // the header announces it; the client need not wait for the rest
    // Each case gives the bytes to send, the status expected in the client's close frame and a
    // part of the log line. The two fragments are half the limit plus one and half the limit,
    // together one byte too many.
    const Case cases[] = {
        {"one message above the limit", tooBig, 1009, "exceeds the limit of 1048576 bytes"},
        {"fragments above the limit together",
         Join({ServerFrame(2, std::string(kMaxMessageSize / 2 + 1, 'x'), false),
               ServerFrame(0, std::string(kMaxMessageSize / 2, 'y'))}),
         1009, "exceeds the limit"},
        {"masked frame from the server", {0x82, 0x81, 1, 2, 3, 4, 'x'}, 1002, "masked frame"},
        // U+D800 (a surrogate) inside otherwise valid text
        {"text that is not UTF-8", ServerFrame(1, "\xce\xba\xe1\xbd\xb9\xed\xa0\x80"), 1007,
         "not valid UTF-8"},
        {"text whose fragments end inside a character",
         Join({ServerFrame(1, "ok\xe2\x82", false), ServerFrame(0, "")}), 1007,
         "ends inside a UTF-8 sequence"},
        {"close reason that is not UTF-8", ServerFrame(8, "\x03\xe8\xc0\xaf"), 1007,
         "reason is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto since = engine::log::NextIndex();
        RawPeer peer;
        WebsocketClient client(peer.Url());
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        peer.Accept();
        // A valid message goes in front of the fault; it must still be delivered before the close
        // event.
        peer.Write(Join({ServerFrame(2, "ok"), c.bytes}));
        // This read blocks and no Pump has run yet, so the client has to send its close frame
        // without help from its owner.
        auto close = peer.ReadFrame();
        EXPECT_EQ(close.opcode, 8);
        EXPECT_EQ(RawPeer::CodeOf(close), c.code);
        // The client waits for the peer to end the connection, so the test does that before it
        // pumps for the closed state.
        peer.End();
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        EXPECT_EQ(rec.events,
                  (std::vector<std::string>{"open", "msg:ok", "close:" + std::to_string(c.code)}));
        bool logged = false;
        // Both the level and the text must match on the same line; other lines written in the
        // meantime are ignored.
        for (const auto& l : engine::log::LinesSince(since))
            logged |= l.level == engine::log::Level::Warning &&
                      l.text.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << "the reason is logged as a warning";
    }
    // A message of exactly the limit arrives.
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    peer.Write(ServerFrame(2, std::string(kMaxMessageSize, 'x')));
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 1; }));
    // The recorder's prefix "msg:" adds 4 characters to the payload.
    EXPECT_EQ(rec.events.back().size(), 4 + kMaxMessageSize);
}

// The owner does not pump while far more than the queue's bound arrives: the io thread stops
// reading, and once the owner pumps again every message arrives, in order.
TEST(WebsocketReader, AStalledOwnerLosesNothing) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return !rec.events.empty(); }));
    // A message is 990 bytes of payload and 4 of header, close to 1000, so this count sends
    // roughly six times the queue's bound.
    const std::size_t count = 6 * kReceiveQueueBound / 1000;
    // Writing needs its own thread: the write blocks once the client stops reading, and only
    // pumping on the main thread frees it again.
    std::thread writer([&] {
        std::vector<uint8_t> all;
        for (std::size_t k = 0; k < count; ++k) {
            std::string text = std::to_string(k);
            // The number is padded with dots to a fixed size, so it can be read back as the text
            // before the first dot.
            text.resize(990, '.');
            auto f = ServerFrame(2, text);
            all.insert(all.end(), f.begin(), f.end());
        }
        peer.Write(all);  // blocks while the client holds back
    });
    // Leaves the client without a Pump long enough for the queue to fill up and hold the reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == count; }));
    writer.join();
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& e = rec.events[1 + k];
        // Skips the 4 characters of "msg:" and reads up to the first dot. For "msg:17..." the dot
        // is at 6, so 2 characters are taken: "17". Comparing each index finds lost, doubled and
        // swapped messages.
        ASSERT_EQ(e.substr(4, e.find('.') - 4), std::to_string(k));
    }
}

// Destroyed while the queue holds the reader back: the client reads past what nobody will take,
// so the peer's answer to its close frame arrives and the close ends normally, without waiting
// for the cut-off.
TEST(WebsocketReader, AClientDestroyedWhileHeldBackStillClosesNormally) {
    RawPeer peer;
    // Held by a pointer so that the test decides when the destructor runs and can measure it.
    auto client = std::make_unique<WebsocketClient>(peer.Url());
    Recorder rec;
    rec.Attach(*client);
    client->Connect();
    peer.Accept();
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client->Pump(); }, [&] { return !rec.events.empty(); }));
    // Written by the server thread and read only after the join, so it needs no lock.
    uint16_t closeSent = 0;
    std::thread server([&] {
        // The blocking calls throw if the connection is cut, and an exception that left the
        // thread's function would end the whole program.
        try {
            std::vector<uint8_t> all;
            for (std::size_t k = 0; k < 6 * kReceiveQueueBound / 1000; ++k) {
                auto f = ServerFrame(2, std::string(990, 'q'));
                all.insert(all.end(), f.begin(), f.end());
            }
            peer.Write(all);
            // Reached only once the write above has gone through, so the client must have gone on
            // reading during its destruction to get this far.
            auto close = peer.ReadFrame();
            if (close.opcode == 8) closeSent = RawPeer::CodeOf(close);
            peer.Write(CloseFrame(1000));
            peer.End();
        } catch (const std::exception&) {
            // the client cut the connection: closeSent stays 0
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    // The destructor runs the closing handshake, so the time taken here shows whether it ended
    // with the peer's answer or by waiting.
    client.reset();
    const auto took = std::chrono::steady_clock::now() - t0;
    server.join();
    EXPECT_EQ(closeSent, 1000);
    // Well below the 2 s closing bound, so a client that waited for that bound would fail here.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST(WebsocketReader, AnUpgradeAnswerThatIsNotAnUpgradeFailsTheOpening) {
    const std::string accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
    const std::string answers[] = {
        // the key does not answer the client's (it answers RFC 6455's sample key)
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
            accept + "\r\n",
        "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n" + accept + "\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
        "not http at all\r\n\r\n",
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer);
        RawPeer peer;
        WebsocketClient client(peer.Url());
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        // The answer is written as it stands. The second case leaves out the Upgrade header, the
        // third is an ordinary HTTP reply, and the last is not HTTP.
        peer.AnswerWith(answer);
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        ASSERT_EQ(rec.events.size(), 2u);
        // "error:" comes from the recorder and "handshake: " from the client, which names the
        // stage that failed.
        EXPECT_THAT(rec.events[0], HasSubstr("error:handshake: "));
        EXPECT_EQ(rec.events[1], "close:1006");
    }
}

TEST(WebsocketReader, TextAndBinaryEachWayKeepTheirKind) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    // The length is given because the second byte is zero. Neither that byte nor 0xFF, which is
    // not valid in text, may be altered or rejected in a binary message.
    peer.Write(Join({ServerFrame(1, "t\xc3\xa9ks"), ServerFrame(2, std::string("\xff\x00", 2))}));
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 2; }));
    EXPECT_EQ(rec.events[1], "text:t\xc3\xa9ks");
    // 4 characters of prefix and 2 bytes of payload make 6; without the length the zero byte would
    // be lost from the expected value.
    EXPECT_EQ(rec.events[2], std::string("msg:\xff\x00", 6));
    client.Send(MessageType::Text, Bytes("halo"));
    client.Send(MessageType::Binary, Bytes("biner"));
    // The frames are read in the order of the sends, so the first must be the text one.
    auto text = peer.ReadFrame();
    auto binary = peer.ReadFrame();
    EXPECT_EQ(text.opcode, 1);
    EXPECT_EQ(text.payload, "halo");
    EXPECT_EQ(binary.opcode, 2);
    EXPECT_EQ(binary.payload, "biner");
}

TEST(WebsocketReader, AnUpgradeAnswerWithAnythingNotAskedForFailsTheOpening) {
    struct Case {
        const char* header;
        const char* named;
    };
    // A server may choose only from what the client offered. The client asks for neither an
    // extension nor a subprotocol, so an answer that names one has to fail the opening.
    const Case cases[] = {
        {"Sec-WebSocket-Extensions: permessage-deflate\r\n", "extension that was not asked for"},
        {"Sec-WebSocket-Protocol: chat\r\n", "subprotocol that was not asked for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        RawPeer peer;
        WebsocketClient client(peer.Url());
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        // Apart from the extra header the answer is correct, including the accept key, so only
        // that header can be the cause of the failure.
        peer.Accept({}, c.header);
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        ASSERT_EQ(rec.events.size(), 2u);
        EXPECT_THAT(rec.events[0], HasSubstr("error:handshake: "));
        EXPECT_THAT(rec.events[0], HasSubstr(c.named));
        EXPECT_EQ(rec.events[1], "close:1006");
    }
}

// The closing handshake as the RFC wants it from a client: its close frame, then it reads on
// until the peer's close and the peer's end of TCP, whichever side started, and never ends or
// resets the connection itself while the peer is still in it (within the 2 s bound).
TEST(WebsocketReader, TheClosingHandshakeWaitsForThePeersEndOfTcp) {
    // Both directions are tested because the client must wait for the peer's end of the connection
    // whether it sent the first close frame or the second.
    for (const bool clientStarts : {true, false}) {
        SCOPED_TRACE(clientStarts ? "the client closes" : "the peer closes");
        RawPeer peer;
        WebsocketClient client(peer.Url());
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        peer.Accept();
        ASSERT_TRUE(
            narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
        if (clientStarts) {
            client.Close(1000);
            auto close = peer.ReadFrame();
            EXPECT_EQ(close.opcode, 8);
            EXPECT_EQ(RawPeer::CodeOf(close), 1000);
            // Data still on its way, then the answer.
            peer.Write(Join({ServerFrame(2, "late"), CloseFrame(1000)}));
        } else {
            peer.Write(CloseFrame(4003));
            auto reply = peer.ReadFrame();
            EXPECT_EQ(RawPeer::CodeOf(reply), 4003);
        }
        // Both close frames have been exchanged by now. "open" means that in 400 ms the client
        // neither ended nor reset the connection and sent nothing more.
        EXPECT_EQ(peer.WatchFor(std::chrono::milliseconds(400)), "open")
            << "the client leaves the end of TCP to the peer";
        // Pumping many times gives a close event that came too early the chance to show; only then
        // is the state compared.
        for (int k = 0; k < 40; ++k) client.Pump();
        EXPECT_NE(client.State(), WebSocketState::Closed) << "reported once TCP has ended";
        peer.End();
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        // The code is the one from the handshake, although the connection itself ends only after
        // the peer's End.
        EXPECT_EQ(rec.events.back(), clientStarts ? "close:1000" : "close:4003");
    }
}

// A peer that never answers a close and keeps TCP open: the close is still reported (1006),
// within the closing bound rather than when the peer finally lets go.
TEST(WebsocketReader, ACloseThatIsNeverAnsweredIsReportedWithinTheBound) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
    client.Close(1000);
    // Takes the client's close frame off the socket and leaves it unanswered, so that the last
    // check finds nothing else to read.
    EXPECT_EQ(peer.ReadFrame().opcode, 8);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); },
                                       [&] { return client.State() == WebSocketState::Closed; }));
    // The limit of 4 s leaves room above the 2 s bound for a slow machine, and still fails if the
    // client waits for the peer without end.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
    // The client asked for 1000, but without an answer the handshake is incomplete and 1006 is
    // reported.
    EXPECT_EQ(rec.events.back(), "close:1006");
    EXPECT_EQ(peer.WatchFor(std::chrono::milliseconds(1000)), "end")
        << "no reset: nothing of the peer's was left unread";
}

// A peer that floods pings and reads nothing: one pong waits at most, the latest ping's, so
// the client answers with far fewer pongs than pings and the last carries the last payload.
TEST(WebsocketReader, PongsToAFloodOfPingsCoalesce) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
    constexpr int kPings = 20000;
    std::vector<uint8_t> flood;
    for (int k = 0; k < kPings; ++k) {
        auto f = ServerFrame(9, "ping " + std::to_string(k));
        flood.insert(flood.end(), f.begin(), f.end());
    }
    // A message behind the pings. Frames are read in order, so once it has been delivered the
    // client has read the whole flood.
    auto marker = ServerFrame(2, "end");
    flood.insert(flood.end(), marker.begin(), marker.end());
    // During this write the peer reads nothing, so the client's pongs can get stuck and have to be
    // merged.
    peer.Write(flood);
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 1; }));
    // Marks the end for the loop below: what is read before "done" are the pongs, and the last of
    // them must be on its way before this message.
    client.Send(MessageType::Binary, Bytes("done"));
    int pongs = 0;
    std::string last;
    while (true) {
        auto f = peer.ReadFrame();
        if (f.opcode != 10) {
            EXPECT_EQ(f.payload, "done");
            break;
        }
        ++pongs;
        last = f.payload;
    }
    EXPECT_GE(pongs, 1);
    // Fewer than 2000 pongs for 20000 pings. The exact number depends on timing, so only the
    // limits are checked.
    EXPECT_LT(pongs, kPings / 10);
    // The pings count from 0, so the last payload is "ping 19999".
    EXPECT_EQ(last, "ping " + std::to_string(kPings - 1));
}

// A peer that reads nothing while the client keeps sending: the waiting messages are bounded;
// beyond the bound the connection is cut (1006) with the reason in the log.
TEST(WebsocketReader, TheOutboxIsBoundedAgainstAPeerThatDoesNotRead) {
    const auto since = engine::log::NextIndex();
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
    // 64 KiB per message; 1000 of them would be 62.5 MiB if the loop ran to its end.
    const std::vector<uint8_t> chunk(64u << 10, 'x');
    // Far more than the bound plus what the kernel's buffers take.
    for (int k = 0; k < 1000 && client.State() != WebSocketState::Closed; ++k) {
        client.Send(MessageType::Binary, chunk);
        // Pumping inside the loop lets the state change to Closed, which stops the sending as soon
        // as the client has given up.
        client.Pump();
    }
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); },
                                       [&] { return client.State() == WebSocketState::Closed; }));
    EXPECT_EQ(rec.events.back(), "close:1006");
    bool logged = false;
    for (const auto& l : engine::log::LinesSince(since))
        logged |= l.level == engine::log::Level::Warning &&
                  l.text.find("does not read") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Liveness: a silent connection is pinged; a peer that answers stays connected, one that never
// answers is cut (1006) and the log says why.
TEST(WebsocketReader, ASilentConnectionIsPingedAndCutWhenNothingAnswers) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the peer answers" : "the peer is silent");
        const auto since = engine::log::NextIndex();
        RawPeer peer;
        WebsocketClientOptions options;
        // Short times keep the test quick: a ping after 150 ms of silence, and a cut when nothing
        // has come 300 ms after it.
        options.pingInterval = std::chrono::milliseconds(150);
        options.pongTimeout = std::chrono::milliseconds(300);
        WebsocketClient client(peer.Url(), options);
        Recorder rec;
        rec.Attach(client);
        client.Connect();
        peer.Accept();
        ASSERT_TRUE(
            narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.Has("open"); }));
        // The peer sends nothing after the upgrade, so this read blocks until the client's first
        // ping.
        auto ping = peer.ReadFrame();
        EXPECT_EQ(ping.opcode, 9) << "an idle connection is pinged";
        if (answers) {
            for (int k = 0; k < 3; ++k) {
                // A pong has to return the payload of the ping it answers.
                peer.Write(ServerFrame(10, ping.payload));
                ping = peer.ReadFrame();  // the next one, after the next idle interval
                EXPECT_EQ(ping.opcode, 9);
            }
            // The ping read last has not been answered, so these pumps must be over well within
            // its 300 ms; they would bring out a close event that came despite the answers.
            for (int k = 0; k < 20; ++k) client.Pump();
            EXPECT_EQ(client.State(), WebSocketState::Open);
            continue;
        }
        // In the silent case no pong is written, and the client itself has to end the connection.
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        EXPECT_EQ(rec.events.back(), "close:1006");
        bool logged = false;
        for (const auto& l : engine::log::LinesSince(since))
            logged |= l.level == engine::log::Level::Warning &&
                      l.text.find("no answer within 300 ms of a ping") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// Messages that came in the same read as the peer's close or a fault are still the owner's, and
// what it sends in answer to them leaves before the client's close frame.
TEST(WebsocketReader, AnswersToMessagesBeforeTheEndOfReadingLeaveBeforeTheCloseFrame) {
    struct Case {
        const char* name;
        std::vector<uint8_t> end;
        uint16_t code;
    };
    const Case cases[] = {
        {"the peer's close", CloseFrame(4002), 4002},
        {"a frame with a reserved bit", {0xC2, 0x01, 'x'}, 1002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer;
        WebsocketClient client(peer.Url());
        std::vector<std::string> events;
        // The callbacks are given by position: open, error, close, message. The first two are
        // empty, which the client must accept when those events occur.
        client.SetCallbacks({
            nullptr,
            nullptr,
            [&](uint16_t code) { events.push_back("close:" + std::to_string(code)); },
            [&](MessageType type, std::vector<uint8_t>&& m) {
                events.push_back("msg");
                // Sends from inside the message callback, and so from within Pump. The message is
                // moved on, since nothing needs it here afterwards.
                client.Send(type, std::move(m));  // the echo
            },
        });
        client.Connect();
        peer.Accept();
        // The message and the end of reading arrive in one write, so the client may know of the
        // end before its owner has seen the message.
        peer.Write(Join({ServerFrame(1, "echo me"), c.end}));
        // The first event is the message, so the echo has been handed to the client when this loop
        // ends.
        ASSERT_TRUE(
            narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return !events.empty(); }));
        // If the close frame left first, this read would return opcode 8 and the echo would be
        // lost, since no data may follow a close frame.
        auto echo = peer.ReadFrame();
        EXPECT_EQ(echo.opcode, 1);
        EXPECT_EQ(echo.payload, "echo me");
        auto close = peer.ReadFrame();
        EXPECT_EQ(close.opcode, 8);
        EXPECT_EQ(RawPeer::CodeOf(close), c.code);
        peer.End();
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        // The owner is told the same status that went out in the close frame: the peer's own in
        // the first case, 1002 for the fault.
        EXPECT_EQ(events.back(), "close:" + std::to_string(c.code));
    }
}
