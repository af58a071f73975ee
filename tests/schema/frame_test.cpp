/*
 * Checks the binary message format: a signed 32-bit little-endian tag followed by a FlatBuffers
 * payload. Frames are split and rebuilt, payloads are verified against the table that belongs to
 * their tag, and tags are turned into text for log output. Damaged input is made by altering
 * buffers that were valid, so each rejection has a known cause.
 */
#include <gtest/gtest.h>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"

using namespace NetworkMessage;

namespace {
// Returns a copy, because the builder owns the finished buffer and is destroyed on return.
std::vector<uint8_t> PlayerGameDataPayload(int coin) {
    flatbuffers::FlatBufferBuilder b;
    b.Finish(CreatePlayerGameData(b, coin, 5));
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}
}  // namespace

TEST(Frame, TagIsLittleEndianAndPayloadIsTheRest) {
    const std::vector<uint8_t> msg = {0x04, 0x00, 0x00, 0x00, 0xAA, 0xBB};
    auto f = SplitFrame(msg);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tag, 4);
    EXPECT_EQ(f->payload, (std::vector<uint8_t>{0xAA, 0xBB}));

    // The low byte comes first: 0xA1 + 0x86 * 256 + 0x01 * 65536 = 161 + 34304 + 65536 = 100001.
    // Four 0xFF bytes give -1 because the tag is signed.
    EXPECT_EQ(ReadFrameTag(std::vector<uint8_t>{0xA1, 0x86, 0x01, 0x00}), 100001);
    EXPECT_EQ(ReadFrameTag(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), -1);
    EXPECT_EQ(ReadFrameTag(std::vector<uint8_t>{0, 0, 0, 0}), 0);
    // Fewer than four bytes cannot hold a tag and yield no frame, while exactly four are a valid
    // frame with an empty payload.
    EXPECT_FALSE(SplitFrame(std::vector<uint8_t>{1, 0, 0}));
    EXPECT_FALSE(SplitFrame(std::vector<uint8_t>{}));
    auto tagOnly = SplitFrame(std::vector<uint8_t>{2, 0, 0, 0});
    ASSERT_TRUE(tagOnly);
    EXPECT_TRUE(tagOnly->payload.empty());

    auto payload = PlayerGameDataPayload(9);
    // 200001 is 0x00030D41, which is written low byte first as 41 0D 03 00.
    auto built = BuildFrame(200001, std::span<const uint8_t>(payload));
    EXPECT_EQ(std::vector<uint8_t>(built.begin(), built.begin() + 4),
              (std::vector<uint8_t>{0x41, 0x0D, 0x03, 0x00}));
    EXPECT_EQ(SplitFrame(built)->payload, payload);
}

TEST(Frame, VerifierAcceptsTheTagsTableAndRejectsDamage) {
    auto good = PlayerGameDataPayload(7);
    EXPECT_TRUE(VerifyPayload(4, good));

    std::vector<uint8_t> hugeRoot = good;
    // The root offset is little-endian, so these two bytes make it 0xFFF0, or 65520.
    hugeRoot[0] = 0xF0, hugeRoot[1] = 0xFF;  // root offset far past the end
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    flatbuffers::FlatBufferBuilder b;
    b.Finish(CreateSpinResult(b, b.CreateString("coin"), 5));
    std::vector<uint8_t> spin(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
    std::vector<uint8_t> badString = spin;
    // Make the string length absurd: find "coin" and grow the 32-bit length in front of it.
    auto it =
        std::search(badString.begin(), badString.end(), std::begin("coin"), std::end("coin") - 1);
    // The byte just before the text is the top byte of its little-endian length, so setting it to
    // 0x7F turns 4 into 0x7F000004. The search leaves out the literal's closing zero.
    ASSERT_NE(it, badString.end());
    *(it - 1) = 0x7F;

    struct Case {
        const char* name;
        int32_t tag;
        std::vector<uint8_t> payload;
        bool ok;
    };
    // The last two cases carry a payload that is valid for tag 4, so only the tag can be the
    // reason for the refusal. Tag 12 has a name but no table.
    const Case cases[] = {
        {"spin", 2, spin, true},
        {"empty payload", 4, {}, false},
        {"root beyond the end", 4, hugeRoot, false},
        {"truncated", 4, truncated, false},
        {"string length beyond the end", 2, badString, false},
        {"garbage", 8, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"no table for tag 12", 12, good, false},
        {"outside the enumeration", 42, good, false},
    };
    for (const auto& c : cases) EXPECT_EQ(VerifyPayload(c.tag, c.payload), c.ok) << c.name;
}

TEST(MessageTag, NamesForWarnings) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // Values without a name fall back to their decimal text, minus sign included, whereas
    // MessageTagName returns an empty result for them.
    const Case cases[] = {
        {1, "SimpleMessage"},
        {12, "PlayerWinsData"},
        {13, "OpenMagicPot"},
        {17, "UserPublicProfileData"},
        {19, "UserVIPMemberData"},
        {100006, "BattlegroundPlayerHealthData"},
        {200001, "SpectatorData"},
        {0, "0"},
        {42, "42"},
        {-5, "-5"},
        {20, "20"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageTagText(c.value), c.text);
    EXPECT_TRUE(MessageTagName(42).empty());
}
