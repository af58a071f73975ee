#include "server/json_numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace narvo::server {
namespace {

using State = JsonInteger::State;

TEST(ReadInteger, WholeNumbersInsideTheRangeAndNothingElse) {
    struct Case {
        const char* json;
        State state;
        int64_t value;
    };
    const Case cases[] = {
        {"7", State::Ok, 7},
        {"-7", State::Ok, -7},
        {"3.0", State::Ok, 3},
        {"3e2", State::Ok, 300},
        {"9223372036854775807", State::Ok, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", State::Ok, std::numeric_limits<int64_t>::min()},
        {"-9.223372036854775808e18", State::Ok, std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", State::OutOfRange, 0},
        {"18446744073709551615", State::OutOfRange, 0},
        {"9.223372036854775808e18", State::OutOfRange, 0},
        {"1e30", State::OutOfRange, 0},
        {"-1e300", State::OutOfRange, 0},
        {"1.5", State::NotInteger, 0},
        {"\"1\"", State::NotInteger, 0},
        {"true", State::NotInteger, 0},
        {"null", State::NotInteger, 0},
        {"[1]", State::NotInteger, 0},
    };
    for (const Case& c : cases) {
        auto parsed = nlohmann::json::parse(c.json, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << c.json;
        JsonInteger got = ReadInteger(parsed);
        EXPECT_EQ(got.state, c.state) << c.json;
        EXPECT_EQ(got.value, c.value) << c.json;
    }
    EXPECT_EQ(ReadIntegerMember(nlohmann::json::object(), "heroId").state, State::Absent);
    EXPECT_EQ(ReadIntegerMember(nlohmann::json::array(), "heroId").state, State::Absent);
    EXPECT_EQ(ReadIntegerMember({{"heroId", 1e30}}, "heroId").state, State::OutOfRange);
}

}  // namespace
}  // namespace narvo::server
