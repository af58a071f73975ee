/*
 * Checks the UTF-8 decoder, the encoder and the measuring functions against tables of hand-written
 * byte strings. Well-formed and malformed input share one table per test, and each row's name is
 * printed on failure. The encoder is also checked against the decoder by a round trip.
 */
#include "engine/base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::utf8::DecodeAt;

struct DecodeCase {
    const char* name;
    std::string text;
    char32_t codePoint;
    std::size_t length;
    bool valid;
};

TEST(Utf8, DecodesWellFormedAndRefusesMalformedSequences) {
    // Each malformed row expects U+FFFD, length 1 and valid false. A length of 1 rather than 0
    // lets a caller that steps by length move past the bad byte and try again at the next one.
    const DecodeCase cases[] = {
        {"ascii", "A", U'A', 1, true},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2, true},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"highest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"stray continuation", "\x80", 0xFFFD, 1, false},
        {"truncated", "\xE2\x82", 0xFFFD, 1, false},
        {"overlong two", "\xC0\xAF", 0xFFFD, 1, false},
        {"overlong three", "\xE0\x80\xAF", 0xFFFD, 1, false},
        {"overlong four", "\xF0\x80\x80\xAF", 0xFFFD, 1, false},
        {"surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
        {"lead F5", "\xF5\x80\x80\x80", 0xFFFD, 1, false},
        {"continuation missing", "\xC3(", 0xFFFD, 1, false},
        {"byte FF", "\xFF", 0xFFFD, 1, false},
    };
    for (const auto& c : cases) {
        const auto s = DecodeAt(c.text, 0);
        EXPECT_EQ(s.codePoint, c.codePoint) << c.name;
        EXPECT_EQ(s.length, c.length) << c.name;
        EXPECT_EQ(s.valid, c.valid) << c.name;
    }
}

// The round trip takes each value below 0x3000 and then every 97th, which keeps it quick yet
// reaches all four encoded lengths.
TEST(Utf8, EncodesEveryLengthAndReplacesWhatIsNoCharacter) {
    EXPECT_EQ(engine::utf8::Encode(U'A'), "A");
    EXPECT_EQ(engine::utf8::Encode(U'\u00E9'), "\xC3\xA9");
    EXPECT_EQ(engine::utf8::Encode(U'\u2022'), "\xE2\x80\xA2");
    EXPECT_EQ(engine::utf8::Encode(U'\U0001F600'), "\xF0\x9F\x98\x80");
    // A surrogate and a number above 0x10FFFF are no characters, so both come out as the three
    // bytes of U+FFFD.
    EXPECT_EQ(engine::utf8::Encode(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(engine::utf8::Encode(0x110000), "\xEF\xBF\xBD");
    // Every scalar value survives the round trip.
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x3000 ? 1 : 97)) {
        // Surrogates encode as the replacement character and so could not come back as themselves.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string s = engine::utf8::Encode(cp);
        const auto back = DecodeAt(s, 0);
        ASSERT_TRUE(back.valid) << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(back.codePoint, cp);
        ASSERT_EQ(back.length, s.size());
    }
}

struct MeasureCase {
    const char* name;
    std::string text;
    std::size_t characters;
    std::size_t utf16;
    std::size_t lastStart;
};

TEST(Utf8, CountsCharactersAndUtf16UnitsAndFindsTheLastCharacter) {
    // In "mixed" the letter, the accented letter and the emoji make 3 characters. They take 1 + 1
    // + 2 = 4 UTF-16 units, and 1 + 2 bytes precede the emoji, so it starts at 3. Malformed bytes
    // count one each: "truncated tail" is 1 + 2 = 3 characters, the last at byte 2.
    const MeasureCase cases[] = {
        {"empty", "", 0, 0, 0},
        {"ascii", "abc", 3, 3, 2},
        {"mixed", "a\xC3\xA9\xF0\x9F\x98\x80", 3, 4, 3},
        {"broken bytes are one each", "\xFF\xFE", 2, 2, 1},
        {"truncated tail", "a\xE2\x82", 3, 3, 2},
        {"surrogate bytes", "\xED\xA0\x80", 3, 3, 2},
        {"ends in a valid emoji", "\x80\xF0\x9F\x98\x80", 2, 3, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::utf8::CountCharacters(c.text), c.characters) << c.name;
        EXPECT_EQ(engine::utf8::Utf16Length(c.text), c.utf16) << c.name;
        EXPECT_EQ(engine::utf8::LastCharacterStart(c.text), c.lastStart) << c.name;
    }
}

}  // namespace
