/*
 * Pins down how JSON text becomes a record and how a record becomes text, using small records
 * registered by macro. Decode is fed well-formed, unusual and broken text, and the results are
 * checked against the values and defaults declared in the structs. Serialize is checked byte for
 * byte, and its output is then fed back through Decode. Two kinds of record are told apart: a
 * class record comes back as an optional that is absent for an empty answer, while a value record
 * comes back directly and an empty answer throws.
 */
#include "http/json_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo {

struct Reward {
    std::string name;
    std::int32_t amount = 0;
};
NARVO_JSON_RECORD(Reward, name, amount)

struct Profile {
    std::string username;
    // The default is 7 and not 0, so a test can tell a kept default from a coin that was set to
    // zero.
    std::int32_t coin = 7;
    std::int64_t bigScore = 0;
    bool vip = false;
    double ratio = 0;
    std::optional<std::string> avatar;
    std::vector<Reward> rewards;
    std::optional<Reward> bonus;
};
NARVO_JSON_RECORD(Profile, username, coin, bigScore, vip, ratio, avatar, rewards, bonus)

struct LoginAnswer {
    bool success = false;
    std::string message;
};
NARVO_JSON_VALUE_RECORD(LoginAnswer, success, message)

}  // namespace demo

namespace Trelvani::jsonrec {
namespace {

using demo::LoginAnswer;
using demo::Profile;

// These fail the build, not a test run, if a macro marks its record as the wrong kind or Answer
// picks the wrong return type.
static_assert(!IsValueRecord<Profile>());
static_assert(IsValueRecord<LoginAnswer>());
static_assert(std::is_same_v<Answer<Profile>, std::optional<Profile>>);
static_assert(std::is_same_v<Answer<LoginAnswer>, LoginAnswer>);

TEST(JsonRecordTest, EmptyAnswerIsAbsentForClassAndFailureForValueRecords) {
    for (const char* text : {"", "  \r\n", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Decode<Profile>(text).has_value());
        EXPECT_THROW(Decode<LoginAnswer>(text), DecodeError);
    }
}

TEST(JsonRecordTest, KeyRule) {
    struct Case {
        const char* text;
        const char* username;
        std::int32_t coin;
    };
    const Case cases[] = {
        {R"({"username":"budi","coin":5})", "budi", 5},
        {R"({"USERNAME":"budi","Coin":5})", "budi", 5},               // case ignored
        {R"({"Username":"wrong","username":"budi"})", "budi", 7},     // exact name wins
        {R"({"UserName":"first","USERNAME":"second"})", "first", 7},  // else the first match
        {R"({"unknown":{"deep":[1,2]},"username":"x"})", "x", 7},     // unknown keys ignored
        {R"({})", "", 7},                                             // absent keys keep defaults
        {R"({"username":null,"coin":null})", "", 7},                  // null keeps defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto p = Decode<Profile>(c.text);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->username, c.username);
        EXPECT_EQ(p->coin, c.coin);
    }
}

TEST(JsonRecordTest, NestedValuesAndConversions) {
    // Several values need conversion: the string "12" becomes 12, the number 1 becomes true and
    // 2.0 becomes the whole number 2. bigScore is 2^53 + 1, which a double cannot hold, so a
    // detour through floating point would give 9007199254740992.
    auto p = Decode<Profile>(R"({"coin":"12","bigScore":9007199254740993,"vip":1,"ratio":0.5,
        "avatar":"a.png","rewards":[{"NAME":"koin","amount":3},{"name":"x"}],
        "bonus":{"amount":2.0}})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->coin, 12);
    EXPECT_EQ(p->bigScore, 9007199254740993LL);
    EXPECT_TRUE(p->vip);
    EXPECT_DOUBLE_EQ(p->ratio, 0.5);
    EXPECT_EQ(p->avatar, std::optional<std::string>("a.png"));
    ASSERT_EQ(p->rewards.size(), 2u);
    // The key was written NAME, so the case rule must also hold inside list items.
    EXPECT_EQ(p->rewards[0].name, "koin");
    EXPECT_EQ(p->rewards[0].amount, 3);
    EXPECT_EQ(p->rewards[1].amount, 0);
    ASSERT_TRUE(p->bonus.has_value());
    EXPECT_EQ(p->bonus->amount, 2);
}

TEST(JsonRecordTest, TextsThatDoNotFitFail) {
    // A value of the wrong type must throw and not quietly keep the default, as null does.
    // 2147483648 is one above the int32 maximum.
    for (const char* text : {
             "<html><body>502 Bad Gateway</body></html>",
             R"({"username":"budi")",  // truncated
             R"({"username":"a"} trailing)",
             R"([1,2,3])",  // not an object
             R"("text")",
             R"({"coin":2147483648})",  // out of int32 range
             R"({"coin":1.5})",         // not whole
             R"({"coin":"12abc"})",
             R"({"coin":{}})",
             R"({"username":{"a":1}})",
             R"({"rewards":{"name":"x"}})",
             R"({"rewards":[{"amount":"many"}]})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Decode<Profile>(text), DecodeError);
    }
}

TEST(JsonRecordTest, DeepNestingDoesNotCrash) {
    // Never closed, so it is invalid as well as deep. A parser that recursed once per bracket
    // could run out of stack before it reported the error.
    std::string deep(200000, '[');
    EXPECT_THROW(Decode<Profile>(deep), DecodeError);
    // Valid JSON this time, with 100000 nested lists under a key that Profile lacks. The value
    // must be skipped without failing the record.
    std::string closed =
        "{\"unknown\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_TRUE(Decode<Profile>(closed).has_value());
}

TEST(JsonRecordTest, SerializeWritesDeclaredNamesInOrderWithNulls) {
    Profile p;
    p.username = "siti";
    p.rewards.push_back({"koin", 1});
    EXPECT_EQ(Serialize(p),
              R"({"username":"siti","coin":7,"bigScore":0,"vip":false,"ratio":0.0,"avatar":null,)"
              R"("rewards":[{"name":"koin","amount":1}],"bonus":null})");
    // The literal is split because a hex escape takes in every hex digit that follows, so an a
    // directly after \xff would become part of the number.
    demo::Reward bad{
        "\xff"
        "a",
        1};
    // The byte FF is never valid in UTF-8. It comes out as the replacement character U+FFFD, bytes
    // EF BF BD, and the a after it is kept.
    EXPECT_EQ(Serialize(bad),
              "{\"name\":\"\xEF\xBF\xBD"
              "a\",\"amount\":1}");
}

TEST(JsonRecordTest, RoundTrip) {
    Profile p;
    p.username = "Ünïcode ☺";
    p.bigScore = -5;
    // Empty but present: it must come back as an empty string and not as an absent avatar, which
    // is written as null.
    p.avatar = "";
    p.bonus = demo::Reward{"b", 9};
    auto back = Decode<Profile>(Serialize(p));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->username, p.username);
    EXPECT_EQ(back->bigScore, -5);
    EXPECT_EQ(back->avatar, std::optional<std::string>(""));
    EXPECT_EQ(back->bonus->amount, 9);
}

}  // namespace
}  // namespace Trelvani::jsonrec
