/*
 * Tests the two places where text from the client is taken apart: the query of the connection
 * address, and the envelope of a message. Both report bad input through an empty result; for
 * envelopes an error value tells the kinds of failure apart.
 */
#include <gtest/gtest.h>

#include "server/commands.h"
#include "server/url.h"

namespace narvo::server {
namespace {

TEST(Url, QueryOfTheClientConnection) {
    const std::string target = "/ws?temp=temp&username=pemain01&token=ab12";
    EXPECT_EQ(TargetPath(target), "/ws");
    EXPECT_EQ(QueryParam(target, "username"), "pemain01");
    EXPECT_EQ(QueryParam(target, "token"), "ab12");
    EXPECT_EQ(QueryParam(target, "temp"), "temp");
    EXPECT_EQ(QueryParam(target, "missing"), std::nullopt);
    EXPECT_EQ(QueryParam("/ws", "token"), std::nullopt);
    // A parameter without a value is present and empty, unlike a missing one.
    EXPECT_EQ(QueryParam("/ws?token=", "token"), "");
    EXPECT_EQ(QueryParam("/ws?username=a%27b%3B", "username"), "a'b;");
    // A cut-off or non-hex escape gives the same result as a missing parameter, not a partly
    // decoded name.
    EXPECT_EQ(QueryParam("/ws?username=bad%4", "username"), std::nullopt);
    EXPECT_EQ(QueryParam("/ws?username=bad%zz", "username"), std::nullopt);
}

TEST(Envelope, TheClientsFormsAndBadOnes) {
    EnvelopeError error;
    // The data field is a string that itself contains JSON, so it is parsed a second time before
    // its members can be read.
    auto spin = ParseEnvelope(R"({"cid":"spin","data":"{\"multiplier\":1}"})", error);
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->cid, "spin");
    EXPECT_EQ(spin->data["multiplier"], 1);
    auto empty = ParseEnvelope(R"({"cid":"fetch-game-data","data":"{}"})", error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->data.empty());
    auto escaped = ParseEnvelope(
        R"({"cid":"submit-profile","data":"{\"nickname\":\"\\u00e9\",\"phone\":\"\"}"})", error);
    ASSERT_TRUE(escaped);
    // The first parse turns the doubled backslash into a single one, and the second turns the
    // escape into the two UTF-8 bytes.
    EXPECT_EQ(escaped->data["nickname"], "\xC3\xA9");
    EXPECT_TRUE(ParseEnvelope(R"({"cid":"fetch-notif","data":null})", error));
    EXPECT_TRUE(ParseEnvelope(R"({"cid":"fetch-notif"})", error));

    const std::pair<const char*, EnvelopeError> bad[] = {
        {"not json", EnvelopeError::NotJson},
        {"", EnvelopeError::NotJson},
        {"[1]", EnvelopeError::NotCommand},
        {R"({"cid":7})", EnvelopeError::NotCommand},
        {R"({"data":"{}"})", EnvelopeError::NotCommand},
        {R"({"cid":"spin","data":"{oops"})", EnvelopeError::NotJson},
        {R"({"cid":"spin","data":"[1]"})", EnvelopeError::NotCommand},
        {R"({"t":"rpc","id":1,"cid":"spec-battleground","data":"{}"})", EnvelopeError::Rpc},
    };
    for (const auto& [text, expected] : bad) {
        EXPECT_FALSE(ParseEnvelope(text, error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

}  // namespace
}  // namespace narvo::server
