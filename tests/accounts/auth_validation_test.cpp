/*
 * Checks the user name and password rules, and the length count, with tables of texts and expected
 * results. Lengths are in UTF-16 units, neither bytes nor visible characters, so the rows place
 * characters of one to four bytes around the limits.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "accounts/auth_model.h"
#include "accounts/auth_text.h"

namespace Trelvani {
namespace {

// The text is optional because an absent user name gets another message than an empty one.
struct Case {
    std::optional<std::string> text;
    bool valid;
    const char* message;
};

std::string Repeat(const std::string& unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

TEST(AuthValidationTest, UsernameTable) {
    // Both limits are inclusive: 4 and 20 units pass, 3 and 21 fail.
    const Case cases[] = {
        {std::nullopt, false, "username harus diisi"},
        {"", false, "username harus lebih dari 3 huruf"},
        {"abc", false, "username harus lebih dari 3 huruf"},
        {"abcd", true, ""},
        {Repeat("a", 20), true, ""},
        {Repeat("a", 21), false, "username maximal 20 huruf"},
        {"   ", false, "username harus lebih dari 3 huruf"},  // not trimmed, counted as is
        {"  a ", true, ""},
        {Repeat("\xC3\xA9", 3), false, "username harus lebih dari 3 huruf"},   // é: one unit each
        {Repeat("\xC3\xA9", 20), true, ""},                                    // 40 bytes, 20 units
        {Repeat("\xF0\x9F\x98\x80", 2), true, ""},                             // two emoji: 4 units
        {Repeat("\xF0\x9F\x98\x80", 11), false, "username maximal 20 huruf"},  // 22 units
    };
    // The address only satisfies the constructor; the test calls nothing but the validator.
    AuthModel model("http://127.0.0.1:1");
    for (const auto& c : cases) {
        auto [valid, message] = model.ValidateUsername(c.text);
        EXPECT_EQ(valid, c.valid) << c.text.value_or("<absent>");
        EXPECT_EQ(message, c.message) << c.text.value_or("<absent>");
    }
}

TEST(AuthValidationTest, PasswordTable) {
    // The upper limit is exclusive, unlike that of the user name: 29 units pass and 30 fail. An
    // absent password gets the same message as an empty one.
    const Case cases[] = {
        {std::nullopt, false, "password harus lebih dari 3 huruf"},
        {"", false, "password harus lebih dari 3 huruf"},
        {"abc", false, "password harus lebih dari 3 huruf"},
        {"abcd", true, ""},
        {Repeat("x", 29), true, ""},
        {Repeat("x", 30), false, "password harus kurang dari 30 huruf"},
        {Repeat("\xE2\x82\xAC", 29), true, ""},  // euro sign: 3 bytes, 1 unit
        {Repeat("\xE2\x82\xAC", 30), false, "password harus kurang dari 30 huruf"},
    };
    AuthModel model("http://127.0.0.1:1");
    for (const auto& c : cases) {
        auto [valid, message] = model.ValidatePassword(c.text);
        EXPECT_EQ(valid, c.valid) << c.text.value_or("<absent>");
        EXPECT_EQ(message, c.message) << c.text.value_or("<absent>");
    }
}

TEST(AuthValidationTest, Utf16LengthCountsBrokenBytesAsOneUnit) {
    EXPECT_EQ(Utf16Length(""), 0u);
    // One unit for "a", two for the emoji's surrogate pair and one for "b". The literal is split
    // because "b" is a hex digit and would otherwise be read as part of the \x80 escape.
    EXPECT_EQ(Utf16Length("a\xF0\x9F\x98\x80"
                          "b"),
              4u);
    // Neither byte can occur in valid UTF-8, so each counts by itself.
    EXPECT_EQ(Utf16Length("\xFF\xFE"), 2u);
    EXPECT_EQ(Utf16Length("\xE2\x82"), 2u);      // truncated sequence
    EXPECT_EQ(Utf16Length("\xC0\xAF"), 2u);      // overlong form
    EXPECT_EQ(Utf16Length("\xED\xA0\x80"), 3u);  // encoded surrogate
}

}  // namespace
}  // namespace Trelvani
