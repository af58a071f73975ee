// The client's own frame reading: the reader over byte streams split anywhere, the bounded
// receive queue, and a real connection to a raw peer that writes frames byte for byte as the
// test lays them out (early frames in the upgrade answer, messages split across reads, many in
// one read, fragments, pings, oversized messages, protocol faults, a close inside a batch).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>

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

#include "engine/log.h"
#include "net/websocket_client.h"
#include "net/websocket_frames.h"
#include "tests/support/pump.h"

using namespace Trelvani::Networking;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A server frame as the back end writes it: unmasked.
std::vector<uint8_t> ServerFrame(uint8_t opcode, std::span<const uint8_t> payload,
                                 bool fin = true) {
    std::vector<uint8_t> out{static_cast<uint8_t>((fin ? 0x80 : 0) | opcode)};
    const std::size_t n = payload.size();
    if (n < 126) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 65536) {
        out.push_back(126);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(127);
        for (int k = 7; k >= 0; --k) out.push_back(static_cast<uint8_t>(uint64_t{n} >> (8 * k)));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
std::vector<uint8_t> ServerFrame(uint8_t opcode, std::string_view payload, bool fin = true) {
    return ServerFrame(opcode, Bytes(payload), fin);
}
std::vector<uint8_t> CloseFrame(uint16_t code) {
    const uint8_t p[] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    return ServerFrame(8, std::span<const uint8_t>(p, 2));
}
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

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
    auto feed = [&](std::span<const uint8_t> piece) {
        while (true) {
            auto step = reader.Feed(piece, inbox);
            piece = piece.subspan(step.consumed);
            if (step.event == FrameReader::Event::Ping) {
                auto p = reader.PingPayload();
                out.pings.emplace_back(p.begin(), p.end());
                continue;
            }
            if (step.event == FrameReader::Event::Close) out.close = reader.CloseCode();
            if (step.event == FrameReader::Event::Fail) out.fail = reader.FailCode();
            if (piece.empty() || step.event != FrameReader::Event::None) break;
        }
    };
    for (std::size_t cut : cuts) {
        feed(stream.subspan(from, cut - from));
        from = cut;
    }
    feed(stream.subspan(from));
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
    const std::vector<std::string> expected = {"one", "two", mid, "", big};
    // In one piece, cut at every point, and byte by byte.
    std::vector<std::vector<std::size_t>> plans = {{}};
    for (std::size_t k = 1; k < stream.size(); k += (k < 400 ? 1 : 997)) plans.push_back({k});
    std::vector<std::size_t> everyByte;
    for (std::size_t k = 1; k < stream.size(); ++k) everyByte.push_back(k);
    plans.push_back(everyByte);
    for (const auto& cuts : plans) {
        SCOPED_TRACE(cuts.size() == 1 ? "cut at " + std::to_string(cuts[0])
                                      : std::to_string(cuts.size()) + " cuts");
        const Read r = FeedInPieces(stream, cuts);
        ASSERT_EQ(r.messages, expected);
        EXPECT_EQ(r.pings, std::vector<std::string>{"ping-in-between"});
        EXPECT_EQ(r.close, 4002);
        EXPECT_FALSE(r.fail);
    }
}

TEST(FrameReader, ProtocolFaultsAndOversizedMessagesFail) {
    const uint8_t maskedHeader[] = {0x82, 0x81, 1, 2, 3, 4, 'x'};
    const uint8_t longFormForShort[] = {0x82, 126, 0, 5, 'a', 'b', 'c', 'd', 'e'};
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        uint16_t code;
    };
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
        const Read r = FeedInPieces(c.stream, {}, 100);
        EXPECT_EQ(r.fail, c.code);
        EXPECT_TRUE(r.messages.empty());
    }
    EXPECT_EQ(FeedInPieces(ServerFrame(2, std::string(100, 'x')), {}, 100).messages.size(), 1u)
        << "a message of exactly the limit is accepted";
}

TEST(ReceiveQueue, HoldsTheReaderBeyondItsBoundUntilTheOwnerDrains) {
    ReceiveQueue queue(1000);
    int drained = 0;
    queue.SetOnDrained([&] { ++drained; });
    Inbox staged, batch;
    const std::vector<uint8_t> chunk(300, 7);
    staged.Add(Inbox::Message, 0, chunk);
    EXPECT_TRUE(queue.Push(staged));
    EXPECT_TRUE(staged.Empty());
    staged.Add(Inbox::Message, 0, chunk);
    staged.Add(Inbox::Message, 0, chunk);
    EXPECT_TRUE(queue.Push(staged)) << "below the bound";
    staged.Add(Inbox::Message, 0, chunk);
    EXPECT_FALSE(queue.Push(staged)) << "the reader must stop";
    EXPECT_EQ(drained, 0);
    ASSERT_TRUE(queue.TakeAll(batch));
    EXPECT_EQ(drained, 1) << "the drain resumes the reader once";
    ASSERT_EQ(batch.Entries().size(), 4u);
    for (const auto& e : batch.Entries()) {
        auto d = batch.Data(e);
        EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.end()), chunk);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.data() + 4) % 8, 0u);
    }
    batch.Clear();
    EXPECT_FALSE(queue.TakeAll(batch));
    staged.Add(Inbox::Message, 0, chunk);
    EXPECT_TRUE(queue.Push(staged));
    ASSERT_TRUE(queue.TakeAll(batch));
    EXPECT_EQ(drained, 1) << "no resume when the reader was not held";
}

namespace {

std::string Base64(const unsigned char* data, std::size_t n) {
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
    RawPeer() : acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}

    std::string Url() const {
        return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/ws";
    }

    // Accepts the client, reads its upgrade request and answers it, `early` in the same write.
    void Accept(const std::vector<uint8_t>& early = {}) {
        socket_.emplace(acceptor_.accept());
        socket_->set_option(tcp::no_delay(true));
        asio::read_until(*socket_, asio::dynamic_buffer(in_), "\r\n\r\n");
        const std::size_t end = in_.find("\r\n\r\n") + 4;
        const std::string request = in_.substr(0, end);
        in_.erase(0, end);
        const std::string field = "Sec-WebSocket-Key: ";
        const std::size_t at = request.find(field);
        ASSERT_NE(at, std::string::npos) << request;
        const std::string key =
            request.substr(at + field.size(), request.find("\r\n", at) - at - field.size());
        const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            Base64(digest, sizeof(digest)) + "\r\n\r\n";
        answer.append(early.begin(), early.end());
        asio::write(*socket_, asio::buffer(answer));
    }

    // Accepts the client, reads its upgrade request and writes `answer` as it is.
    void AnswerWith(const std::string& answer) {
        socket_.emplace(acceptor_.accept());
        asio::read_until(*socket_, asio::dynamic_buffer(in_), "\r\n\r\n");
        asio::write(*socket_, asio::buffer(answer));
    }

    void Write(const std::vector<uint8_t>& bytes) { asio::write(*socket_, asio::buffer(bytes)); }

    // One frame from the client, unmasked; checks that it was masked.
    struct Frame {
        uint8_t opcode = 0;
        std::string payload;
    };
    Frame ReadFrame() {
        uint8_t h[2];
        ReadExactly(h, 2);
        EXPECT_TRUE(h[1] & 0x80) << "client frames are masked";
        uint64_t len = h[1] & 0x7F;
        if (len == 126) {
            uint8_t e[2];
            ReadExactly(e, 2);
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
        for (std::size_t k = 0; k < payload.size(); ++k)
            payload[k] ^= static_cast<char>(key[k % 4]);
        return {static_cast<uint8_t>(h[0] & 0x0F), payload};
    }
    static uint16_t CodeOf(const Frame& f) {
        if (f.payload.size() < 2) return 0;
        return static_cast<uint16_t>((static_cast<uint8_t>(f.payload[0]) << 8) |
                                     static_cast<uint8_t>(f.payload[1]));
    }

private:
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
    std::vector<std::string> events;  // "open", "error", "close:<code>", "msg:<text>"
    std::size_t messages = 0;

    void Attach(WebsocketClient& c) {
        c.SetCallbacks({
            [this] { events.push_back("open"); },
            [this](const std::string& e) { events.push_back("error:" + e); },
            [this](uint16_t code) { events.push_back("close:" + std::to_string(code)); },
            [this](std::vector<uint8_t>&& m) {
                ++messages;
                events.push_back("msg:" + std::string(m.begin(), m.end()));
            },
        });
    }
};

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace

TEST(WebsocketReader, FramesThatCameWithTheUpgradeAnswer) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept(Join({ServerFrame(2, "first"), ServerFrame(2, "second")}));
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 2; }));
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
    peer.Write({small.begin(), small.begin() + 1});
    Pause();
    peer.Write({small.begin() + 1, small.begin() + 3});
    Pause();
    peer.Write({small.begin() + 3, small.end()});
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 2; }));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"open", "msg:" + big, "msg:" + std::string(300, 's')}));

    std::vector<uint8_t> many;
    for (int k = 0; k < 2000; ++k) {
        auto f = ServerFrame(2, "m" + std::to_string(k));
        many.insert(many.end(), f.begin(), f.end());
    }
    peer.Write(many);
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 2002; }));
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(rec.events[3 + k], "msg:m" + std::to_string(k));
}

TEST(WebsocketReader, FragmentsJoinAndPingsAreAnsweredBetweenThem) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    peer.Write(Join({ServerFrame(2, "before"), ServerFrame(9, "p1"), ServerFrame(1, "frag", false),
                     ServerFrame(9, "p2")}));
    Pause();
    peer.Write(
        Join({ServerFrame(0, "men", false), ServerFrame(0, "ted"), ServerFrame(2, "after")}));
    ASSERT_TRUE(narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == 3; }));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"open", "msg:before", "msg:fragmented", "msg:after"}));
    for (const char* payload : {"p1", "p2"}) {
        auto pong = peer.ReadFrame();
        EXPECT_EQ(pong.opcode, 10);
        EXPECT_EQ(pong.payload, payload);
    }
}

TEST(WebsocketReader, ACloseInsideABatchEndsItThere) {
    RawPeer peer;
    WebsocketClient client(peer.Url());
    Recorder rec;
    rec.Attach(client);
    client.Connect();
    peer.Accept();
    peer.Write(Join(
        {ServerFrame(2, "a"), ServerFrame(2, "b"), CloseFrame(4002), ServerFrame(2, "never")}));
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
    std::vector<uint8_t> tooBig = ServerFrame(2, std::string(kMaxMessageSize + 1, 'x'));
    tooBig.resize(5000);  // the header announces it; the client need not wait for the rest
    const Case cases[] = {
        {"one message above the limit", tooBig, 1009, "exceeds the limit of 1048576 bytes"},
        {"fragments above the limit together",
         Join({ServerFrame(2, std::string(kMaxMessageSize / 2 + 1, 'x'), false),
               ServerFrame(0, std::string(kMaxMessageSize / 2, 'y'))}),
         1009, "exceeds the limit"},
        {"masked frame from the server", {0x82, 0x81, 1, 2, 3, 4, 'x'}, 1002, "masked frame"},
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
        peer.Write(Join({ServerFrame(2, "ok"), c.bytes}));
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        EXPECT_EQ(rec.events,
                  (std::vector<std::string>{"open", "msg:ok", "close:" + std::to_string(c.code)}));
        auto close = peer.ReadFrame();
        EXPECT_EQ(close.opcode, 8);
        EXPECT_EQ(RawPeer::CodeOf(close), c.code);
        bool logged = false;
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
    const std::size_t count = 6 * kReceiveQueueBound / 1000;
    std::thread writer([&] {
        std::vector<uint8_t> all;
        for (std::size_t k = 0; k < count; ++k) {
            std::string text = std::to_string(k);
            text.resize(990, '.');
            auto f = ServerFrame(2, text);
            all.insert(all.end(), f.begin(), f.end());
        }
        peer.Write(all);  // blocks while the client holds back
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client.Pump(); }, [&] { return rec.messages == count; }));
    writer.join();
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& e = rec.events[1 + k];
        ASSERT_EQ(e.substr(4, e.find('.') - 4), std::to_string(k));
    }
}

// Destroyed while the queue holds the reader back: the client reads past what nobody will take,
// so the peer's answer to its close frame arrives and the close ends normally, without waiting
// for the cut-off.
TEST(WebsocketReader, AClientDestroyedWhileHeldBackStillClosesNormally) {
    RawPeer peer;
    auto client = std::make_unique<WebsocketClient>(peer.Url());
    Recorder rec;
    rec.Attach(*client);
    client->Connect();
    peer.Accept();
    ASSERT_TRUE(
        narvo::test::PumpUntil([&] { client->Pump(); }, [&] { return !rec.events.empty(); }));
    uint16_t closeSent = 0;
    std::thread server([&] {
        try {
            std::vector<uint8_t> all;
            for (std::size_t k = 0; k < 6 * kReceiveQueueBound / 1000; ++k) {
                auto f = ServerFrame(2, std::string(990, 'q'));
                all.insert(all.end(), f.begin(), f.end());
            }
            peer.Write(all);
            auto close = peer.ReadFrame();
            if (close.opcode == 8) closeSent = RawPeer::CodeOf(close);
            peer.Write(CloseFrame(1000));
        } catch (const std::exception&) {
            // the client cut the connection: closeSent stays 0
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    client.reset();
    const auto took = std::chrono::steady_clock::now() - t0;
    server.join();
    EXPECT_EQ(closeSent, 1000);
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
        peer.AnswerWith(answer);
        ASSERT_TRUE(narvo::test::PumpUntil(
            [&] { client.Pump(); }, [&] { return client.State() == WebSocketState::Closed; }));
        ASSERT_EQ(rec.events.size(), 2u);
        EXPECT_THAT(rec.events[0], HasSubstr("error:handshake: "));
        EXPECT_EQ(rec.events[1], "close:1006");
    }
}
