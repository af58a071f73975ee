/*
 * Checks how a received frame travels from the websocket manager through a listener to the handler
 * for its tag, and on to the user model's events. A frame is a four-byte tag followed by a
 * FlatBuffers payload. The tests build frames in memory and hand them straight to the manager or
 * the listener, so no connection is opened. Results are read from the item events and from the
 * log, where each test marks a starting index first to see only its own lines. Bad frames, unknown
 * tags and throwing handlers must leave the listener able to take the next frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "net/websocket_manager.h"
#include "player/gameplay_network_listener.h"
#include "schema/frame.h"
#include "schema/network_message_generated.h"
#include "tests/net/test_util.h"

using namespace Trelvani;
using namespace Trelvani::Networking;
using namespace narvo::test;
using NetworkMessage::BuildFrame;
using NetworkMessage::MessageTag;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Only the coin varies; the other six items get 2 to 7, so a mix-up between fields shows in the
// values. The empty form writes a table without fields, which readers see as zeros.
std::vector<uint8_t> GameDataFrame(int coin, bool empty = false) {
    flatbuffers::FlatBufferBuilder b;
    if (empty) {
        NetworkMessage::PlayerGameDataBuilder pb(b);
        b.Finish(pb.Finish());
    } else {
        b.Finish(NetworkMessage::CreatePlayerGameData(b, coin, 2, 3, 4, 5, 6, 7));
    }
    return BuildFrame(4, std::span<const uint8_t>(b.GetBufferPointer(), b.GetSize()));
}

std::vector<uint8_t> AuthedFrame() {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateWebsocketAuthed(b, b.CreateString("ok")));
    return BuildFrame(3, std::span<const uint8_t>(b.GetBufferPointer(), b.GetSize()));
}

// Every item's change, and each batch notice with the number of item changes heard before it.
struct ItemLog {
    std::vector<std::pair<std::string, int>> changes;
    std::vector<std::pair<uint32_t, std::size_t>> batches;
    // Both subscriptions are declared after the vectors their callbacks fill, so they are
    // destroyed before them. The callbacks hold this, so an ItemLog has to stay where it was made.
    engine::Subscription sub =
        UserModel::OnUserItemChanged.Subscribe([this](const UserItemChangedArgs& a) {
            changes.emplace_back(a.UserItem->itemName, a.UserItem->Quantity());
        });
    engine::Subscription batchSub = UserModel::OnUserItemsChanged.Subscribe(
        [this](const UserItemsChangedArgs& a) { batches.emplace_back(a.Changed, changes.size()); });
};

class Throwing final : public IServerMessage {
public:
    void Execute(ByteBuffer) override { throw std::runtime_error("boom"); }
};

}  // namespace

TEST(NetworkListener, GameplayRoutingThroughTheManager) {
    WebsocketManager manager;
    UserModel model;
    GameplayNetworkListener listener(&manager, &model);
    // Frames passed to the manager reach the handlers only between this call and StopListening, as
    // the end of the test shows.
    listener.StartListening();
    ItemLog items;
    int authed = 0;
    auto s = manager.OnWebsocketAuthed.Subscribe([&] { ++authed; });

    manager.HandleMessage(AuthedFrame());
    EXPECT_EQ(authed, 1);
    EXPECT_TRUE(manager.IsConnectionAuthed());

    manager.HandleMessage(GameDataFrame(1000));
    using P = std::pair<std::string, int>;
    EXPECT_EQ(items.changes, (std::vector<P>{{"coin", 1000},
                                             {"energy", 2},
                                             {"maxEnergy", 3},
                                             {"shield", 4},
                                             {"video", 5},
                                             {"hammer", 6},
                                             {"activityPoin", 7}}));
    // The seven in one notice, after the last of them.
    using B = std::pair<uint32_t, std::size_t>;
    // 0x7f has its seven low bits set, one for each item, and the 7 beside it is the number of
    // changes already heard when the notice came.
    EXPECT_EQ(items.batches, (std::vector<B>{{0x7fu, 7u}}));
    items.changes.clear();
    items.batches.clear();
    manager.HandleMessage(GameDataFrame(0, /*empty=*/true));
    // Absent fields overwrite the earlier values with 0 instead of leaving, say, the coin at 1000.
    EXPECT_EQ(items.changes, (std::vector<P>{{"coin", 0},
                                             {"energy", 0},
                                             {"maxEnergy", 0},
                                             {"shield", 0},
                                             {"video", 0},
                                             {"hammer", 0},
                                             {"activityPoin", 0}}));
    EXPECT_EQ(items.batches, (std::vector<B>{{0x7fu, 7u}})) << "also when nothing changed";

    // A tag-0 frame is an RPC answer and never reaches the dispatcher.
    const auto since = engine::log::NextIndex();
    manager.HandleMessage(BuildFrame(0, std::string_view(R"({"id":1,"data":"x"})")));
    EXPECT_THAT(LogTextsSince(since), Not(Contains(HasSubstr("MessageTag"))));

    listener.StopListening();
    items.changes.clear();
    // The manager still accepts the frame, but the listener no longer gets it, so no item event
    // follows.
    manager.HandleMessage(GameDataFrame(5));
    EXPECT_TRUE(items.changes.empty());
}

TEST(NetworkListener, UnregisteredTagsWarnByName) {
    WebsocketManager manager;
    UserModel model;
    GameplayNetworkListener listener(&manager, &model);
    struct Case {
        int32_t tag;
        std::string warning;
    };
    // A tag known to the schema is reported by its name even without a handler; 42 has no name
    // there, so the number stands in.
    const Case cases[] = {
        {12, "command not found PlayerWinsData"},
        {17, "command not found UserPublicProfileData"},
        {42, "command not found 42"},
        {1, "command not found SimpleMessage"},
        {100001, "command not found BattlegroundSpawnPlayer"},
        {200001, "command not found SpectatorData"},
    };
    for (const auto& c : cases) {
        const auto since = engine::log::NextIndex();
        // The length is given explicitly because the payload contains zero bytes, at which a plain
        // C string would end. The logged length of 8 leaves out the tag.
        listener.HandleOnMessage(BuildFrame(c.tag, std::string_view("\x04\0\0\0\0\0\0\0", 8)));
        auto lines = engine::log::LinesSince(since);
        ASSERT_EQ(lines.size(), 3u) << c.tag;
        EXPECT_EQ(lines[0].text, "MessageTag " + std::to_string(c.tag));
        EXPECT_EQ(lines[1].text, "trimmerd length 8");
        EXPECT_EQ(lines[2].text, c.warning);
        EXPECT_EQ(lines[2].level, engine::log::Level::Warning);
    }
}

TEST(NetworkListener, BadPayloadsAndFailingHandlersDoNotStopLaterFrames) {
    WebsocketManager manager;
    UserModel model;
    GameplayNetworkListener listener(&manager, &model);
    // The gameplay listener has already taken this tag in its constructor, so the throwing handler
    // is refused and the real one stays. The next tag is still free and is accepted.
    EXPECT_FALSE(
        listener.AddServerMessage(MessageTag::PlayerGameData, std::make_unique<Throwing>()))
        << "a tag is registered once";
    EXPECT_TRUE(
        listener.AddServerMessage(MessageTag::GlobalSimpleNotif, std::make_unique<Throwing>()));
    ItemLog items;

    auto good = GameDataFrame(77);
    // Ten bytes keep the tag and only six bytes of the payload.
    auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + 10);
    auto rootPastEnd = good;
    // Bytes 4 to 7 hold the payload's root offset, little-endian. They become 0x7FFFFFFF, far past
    // the end of the buffer.
    rootPastEnd[4] = 0xFF, rootPastEnd[5] = 0xFF, rootPastEnd[6] = 0xFF, rootPastEnd[7] = 0x7F;
    const auto since = engine::log::NextIndex();
    listener.HandleOnMessage(truncated);
    listener.HandleOnMessage(rootPastEnd);
    listener.HandleOnMessage(
        BuildFrame(7, std::string_view("\x0c\0\0\0\x08\0\x08\0\x04\0\0\0\x04\0\0\0", 16)));
    // Two bytes cannot hold a tag at all, while the four bytes below are a complete tag with an
    // empty payload.
    listener.HandleOnMessage(std::vector<uint8_t>{4, 0});
    listener.HandleOnMessage(std::vector<uint8_t>{4, 0, 0, 0});
    listener.HandleOnMessage(good);
    // Exactly seven changes, all from the last frame: the earlier ones altered no item and did not
    // stop the listener.
    ASSERT_EQ(items.changes.size(), 7u);
    EXPECT_EQ(items.changes[0].second, 77);
    auto logs = LogTextsSince(since);
    EXPECT_EQ(
        std::count_if(logs.begin(), logs.end(),
                      [](auto& l) { return l.find("failed verification") != std::string::npos; }),
        3);
    EXPECT_THAT(logs, Contains(HasSubstr("shorter than its tag")));
}

TEST(NetworkListener, ThrowingHandlerIsContained) {
    WebsocketManager manager;
    NetworkListener listener(&manager);
    listener.AddServerMessage(MessageTag::GlobalSimpleNotif, std::make_unique<Throwing>());
    flatbuffers::FlatBufferBuilder b;
    b.Finish(NetworkMessage::CreateGlobalSimpleNotif(b, b.CreateString("hai")));
    const auto since = engine::log::NextIndex();
    // The payload is well formed, so the handler does run. Its exception stops inside the listener
    // and becomes a log line with the tag's name and the exception's text.
    EXPECT_NO_THROW(listener.HandleOnMessage(
        BuildFrame(7, std::span<const uint8_t>(b.GetBufferPointer(), b.GetSize()))));
    EXPECT_THAT(LogTextsSince(since), Contains("handler of GlobalSimpleNotif failed: boom"));
}
