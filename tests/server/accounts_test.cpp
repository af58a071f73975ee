/*
 * Tests the sign-up and login helpers as pure functions, with no server or database behind them.
 * Name and password checks return a refusal text, or nullopt when the input is accepted. The later
 * tests cover what gets stored: a salted password hash and the digest of a session token, each
 * produced first and then checked against right and wrong input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/accounts.h"

namespace narvo::server {
namespace {

TEST(Accounts, UsernameRules) {
    struct Case {
        std::string name;
        std::optional<std::string_view> refusal;
    };
    const Case cases[] = {
        {"abc", kUsernameTooShort},
        {"abcd", std::nullopt},
        {std::string(20, 'a'), std::nullopt},
        {std::string(21, 'a'), kUsernameTooLong},
        {"Robert');--", std::nullopt},
        {"two words", kUsernameBadChars},
        {"tab\tname", kUsernameBadChars},
        {"a&token=1", kUsernameBadChars},
        {"slash/name", kUsernameBadChars},
        {"percent%41", kUsernameBadChars},
        {"h\xC3\xA9llo", kUsernameBadChars},              // not ASCII
        {"\xC3\xA9\xC3\xA9\xC3\xA9", kUsernameTooShort},  // three UTF-16 units
        {"bad\xFFutf8", kUsernameBadChars},
    };
    // Three two-byte letters are 6 bytes but count as 3, so they are refused as too short although
    // they are not ASCII either: length is judged before characters.
    for (const auto& c : cases) EXPECT_EQ(CheckUsername(c.name), c.refusal) << c.name;
}

TEST(Accounts, PasswordRules) {
    EXPECT_EQ(CheckPassword(""), kPasswordTooShort);
    EXPECT_EQ(CheckPassword("abc"), kPasswordTooShort);
    EXPECT_EQ(CheckPassword("abcd"), std::nullopt);
    EXPECT_EQ(CheckPassword(std::string(29, 'p')), std::nullopt);
    EXPECT_EQ(CheckPassword(std::string(30, 'p')), kPasswordTooLong);
    // 15 characters outside the basic plane are 30 UTF-16 units, as the client counts them.
    std::string emoji;
    // 15 of these make 60 bytes, 15 code points or 30 UTF-16 units; only the last count is the one
    // that reaches the refused length of 30.
    for (int i = 0; i < 15; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(CheckPassword(emoji), kPasswordTooLong);
}

TEST(Accounts, NamesAreLowerCasedAsciiOnly) {
    EXPECT_EQ(NormalizeUsername("MiXeD_Case-1"), "mixed_case-1");
    // An accented capital keeps its bytes, so names that differ only in such a letter's case stay
    // different.
    EXPECT_EQ(NormalizeUsername("\xC3\x89"), "\xC3\x89");
}

TEST(Accounts, PasswordHashVerifies) {
    PasswordHasher hasher(true);
    std::string hash = hasher.Hash("rahasia");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("rahasia"), std::string::npos);
    EXPECT_TRUE(hasher.Verify(hash, "rahasia"));
    EXPECT_FALSE(hasher.Verify(hash, "Rahasia"));
    // A stored value that cannot be parsed must count as a failed login, not throw.
    EXPECT_FALSE(hasher.Verify("not a hash", "rahasia"));
    EXPECT_NE(hasher.Hash("rahasia"), hash);  // salted
}

TEST(Accounts, TokensAreRandomAndStoredAsDigests) {
    std::string a = NewSessionToken(), b = NewSessionToken();
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    std::string digest = TokenDigest(a);
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_NE(digest, a);
    EXPECT_TRUE(SameDigest(digest, TokenDigest(a)));
    EXPECT_FALSE(SameDigest(digest, TokenDigest(b)));
    // Equal but empty digests must not match, so plain string equality could not replace this
    // function.
    EXPECT_FALSE(SameDigest("", ""));
}

}  // namespace
}  // namespace narvo::server
