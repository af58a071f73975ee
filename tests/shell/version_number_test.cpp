/*
 * Checks version parsing and ordering. Parse accepts two to four numeric parts separated by dots
 * and gives an empty result for other texts; parsed versions are then compared part by part from
 * the left.
 */
#include "shell/version_number.h"

#include <string>

#include <gtest/gtest.h>

namespace Trelvani {
namespace {

// -1: left lower, 0: equal, 1: left higher.
struct CompareCase {
    const char* left;
    const char* right;
    int expected;
};

TEST(VersionNumberTest, ComparisonTable) {
    // An absent part counts as -1, so 1.2 against 1.2.0 compares -1 with 0 and is lower. Leading
    // zeros do not matter: 01.002 equals 1.2.
    const CompareCase cases[] = {
        {"1.0", "1.0.0", -1},
        {"1.0.0", "1.0.0.0", -1},
        {"1.2", "1.2.0", -1},
        {"2.0", "1.9.9", 1},
        {"1.0.0", "1.0.0", 0},
        {"1.0.1", "1.0.0", 1},
        {"1.10", "1.9", 1},
        {"0.9.9", "1.0", -1},
        {"1.0.0", "1.0", 1},
        {"01.002", "1.2", 0},
        {"1.2.3.4", "1.2.3.5", -1},
        {"3.0", "2.99.99.99", 1},
        {"2147483647.0", "2147483646.9", 1},
    };
    for (const auto& c : cases) {
        auto l = VersionNumber::Parse(c.left);
        auto r = VersionNumber::Parse(c.right);
        ASSERT_TRUE(l && r) << c.left << " vs " << c.right;
        auto order = *l <=> *r;
        int got = order < 0 ? -1 : (order > 0 ? 1 : 0);
        EXPECT_EQ(got, c.expected) << c.left << " vs " << c.right;
    }
}

TEST(VersionNumberTest, MalformedTextsDoNotParse) {
    // 2147483648 is one more than a signed 32-bit integer can hold, while 2147483647 is accepted
    // in the table above.
    for (const char* text :
         {"", "1", "1.", ".1", "1..2", "1.2.3.4.5", "v1.0", "1.0a", "1.0-beta", "-1.0", "1.-2",
          "1.0 ", " 1.0", "+1.0", "a.b", "1,0", "2147483648.0", "99999999999999999999.1"}) {
        EXPECT_FALSE(VersionNumber::Parse(text)) << '"' << text << '"';
    }
    auto v = VersionNumber::Parse("4.3.2");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Components(), 3);
    EXPECT_EQ(v->Component(2), 2);
    // Asking past the last part gives the same -1 that the ordering relies on.
    EXPECT_EQ(v->Component(3), -1);
}

}  // namespace
}  // namespace Trelvani
