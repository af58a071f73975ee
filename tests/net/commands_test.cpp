/*
 * Checks the text a client sends: the JSON envelopes around commands, and the address used to
 * connect. A command's fields are first written as JSON, and that text then becomes a string value
 * in the envelope, so its quotes and backslashes are escaped a second time. The encoders and the
 * address functions are called directly, with no connection. Malformed text is repaired in
 * commands, while a malformed address is refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/client_commands.h"
#include "net/websocket_url.h"

using namespace Trelvani::Networking;

TEST(ClientCommands, EnvelopesAreExactText) {
    struct Case {
        std::string encoded;
        std::string expected;
    };
    const Case cases[] = {
        {EncodeClientCommand(SpinCC{.multiplier = 1}),
         R"({"cid":"spin","data":"{\"multiplier\":1}"})"},
        {EncodeClientCommand(FetchGameDataCC{}), R"({"cid":"fetch-game-data","data":"{}"})"},
        {EncodeClientCommand(ClaimUserRewardsCC{.rewardId = 7}),
         R"({"cid":"claim-reward","data":"{\"rewardId\":7}"})"},
        {EncodeClientCommand(FetchUserShopData{}), R"({"cid":"fetch-shop-data","data":"{}"})"},
        {EncodeClientCommand(FetchMagicCashCC{.latestWinnerIndex = 3, .latestNotifIndex = -2}),
         R"({"cid":"fetch-magic-cash","data":"{\"latestWinnerIndex\":3,\"latestNotifIndex\":-2}"})"},
        // é (U+00E9), a quote and a character outside the BMP (U+1F600, a surrogate pair).
        {EncodeClientCommand(
             SubmitProfileCC{.nickname = "Andr\xC3\xA9 \"A\"", .phone = "\xF0\x9F\x98\x80"}),
         R"({"cid":"submit-profile","data":"{\"nickname\":\"Andr\\u00e9 \\\"A\\\"\",\"phone\":\"\\ud83d\\ude00\"}"})"},
        {EncodeRpcMessage(1, SpecBattlegroundRpc{.roomId = "r1"}),
         R"({"t":"rpc","id":1,"cid":"spec-battleground","data":"{\"roomId\":\"r1\"}"})"},
        {EncodeRpcMessage(2, JoinBattlegroundRpc{.someSecretNumber = 5, .version = "1.0"}),
         R"({"t":"rpc","id":2,"cid":"join-battleground","data":"{\"someSecretNumber\":5,\"version\":\"1.0\"}"})"},
        {EncodeBattlegroundEnvelope("r1", "move", R"({"x":1})"),
         R"({"t":"battleground","roomId":"r1","cid":"move","data":"{\"x\":1}"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.encoded, c.expected);
    // 22 characters up to the opening quote of data, 18 for the escaped payload and 2 to close
    // make 42.
    EXPECT_EQ(EncodeClientCommand(SpinCC{.multiplier = 1}).size(), 42u);
}

TEST(ClientCommands, NonAsciiTextSurvivesTheRoundTripAsAscii) {
    const std::string nick = "Budi \xE2\x9C\x93 \xC3\xA9\xF0\x9F\x98\x80\n\x01";
    std::string wire = EncodeClientCommand(SubmitProfileCC{.nickname = nick, .phone = "08"});
    // The loop variable must be unsigned: where char is signed, bytes from 0x80 up would be
    // negative and pass the check.
    for (unsigned char c : wire) EXPECT_LT(c, 0x80) << wire;
    auto outer = nlohmann::json::parse(wire);
    // Two parses undo the two encodings: the first yields data as a string, the second the fields
    // inside it.
    auto inner = nlohmann::json::parse(outer["data"].get<std::string>());
    EXPECT_EQ(inner["nickname"].get<std::string>(), nick);
    EXPECT_EQ(inner["phone"].get<std::string>(), "08");
}

TEST(ClientCommands, MalformedUtf8BecomesReplacementCharacter) {
    // The literal is split because a hex escape takes every hex digit after it, and b is one. The
    // lone FF and the C3 with no continuation byte each become U+FFFD, which is EF BF BD in UTF-8.
    std::string wire = EncodeClientCommand(ClaimOnetimeRewardCC{.rewardName = "a\xFF"
                                                                              "b\xC3"});
    auto inner = nlohmann::json::parse(nlohmann::json::parse(wire)["data"].get<std::string>());
    EXPECT_EQ(inner["rewardName"].get<std::string>(),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

// Host and target go into the handshake request as written: a space or a control character in
// either is refused, so an address cannot add a header or change the request line.
TEST(ConnectionUrl, AddressesWithSpacesOrControlsAreRefused) {
    using Trelvani::Networking::ParseWebsocketUrl;
    using Trelvani::Networking::WebsocketUrl;
    for (const char* bad : {"ws://evil host/ws", "ws://h\r\nX-Injected: 1/ws", "ws://h/w s",
                            "wss://h/ws?a=1\r\nX: y", "ws://[::1\t]/", "ws://h\x7f/"}) {
        WebsocketUrl out;
        EXPECT_FALSE(ParseWebsocketUrl(bad, out)) << bad;
    }
    WebsocketUrl ok;
    ASSERT_TRUE(ParseWebsocketUrl("ws://127.0.0.1:8088/ws?temp=temp&username=budi", ok));
    // The port is not part of the host, and the target keeps its query string.
    EXPECT_EQ(ok.host, "127.0.0.1");
    EXPECT_EQ(ok.target, "/ws?temp=temp&username=budi");
}

TEST(ConnectionUrl, ValuesArePercentEncodedBeyondUnreservedCharacters) {
    EXPECT_EQ(BuildConnectionUrl("ws://h:1/ws", "Budi_01.x-y", "AbC-123_z.9"),
              "ws://h:1/ws?temp=temp&username=Budi_01.x-y&token=AbC-123_z.9");
    // Encoding & and = keeps the username from adding a parameter of its own. A space becomes %20
    // rather than +, and é becomes one escape for each of its two UTF-8 bytes.
    EXPECT_EQ(BuildConnectionUrl("wss://h/ws", "a&token=x", "t/+= #?\xC3\xA9"),
              "wss://h/ws?temp=temp&username=a%26token%3Dx&token=t%2F%2B%3D%20%23%3F%C3%A9");
}
