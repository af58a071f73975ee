// UTF-8 checking of received text: the tricky sequences (boundaries, overlongs, surrogates,
// values above U+10FFFF, bytes that never occur, sequences cut short), fed whole, byte by byte
// and split at every position, with the byte at which a fed text fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/utf8_validator.h"

using Trelvani::Networking::IsValidUtf8;
using Trelvani::Networking::Utf8Validator;

namespace {

std::vector<uint8_t> B(std::string_view s) { return {s.begin(), s.end()}; }

struct Case {
    const char* name;
    std::string text;
    // -1: valid; -2: every byte fits, but the text ends inside a character; otherwise the index
    // of the first byte that no valid text can have there.
    int rejectAt;
};

const Case kCases[] = {
    {"empty", "", -1},
    {"ascii", "Hello-7-bit", -1},
    {"greek kosme", "\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5", -1},
    {"first of each length", std::string("\x00\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80", 10), -1},
    {"last of each length", "\x7f\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", -1},
    {"around the surrogates", "\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd", -1},
    {"noncharacters are text", "\xef\xbf\xbe\xef\xbf\xbf", -1},
    {"above U+10FFFF", "ab\xf4\x90\x80\x80", 3},
    {"F5 lead", "\xf5\x80\x80\x80", 0},
    {"lone continuation", "a\x80", 1},
    {"continuation BF", "\xbf", 0},
    {"overlong two bytes C0", "\xc0\x80", 0},
    {"overlong two bytes C1", "\xc1\xbf", 0},
    {"overlong three bytes", "\xe0\x80\xaf", 1},
    {"overlong four bytes", "\xf0\x80\x80\xaf", 1},
    {"five-byte form", "\xf8\x88\x80\x80\xaf", 0},
    {"six-byte form", "\xfc\x84\x80\x80\x80\xaf", 0},
    {"FE", "\xfe", 0},
    {"FF", "x\xff", 1},
    {"surrogate D800", "\xed\xa0\x80", 1},
    {"surrogate DFFF", "\xed\xbf\xbf", 1},
    {"surrogate pair", "\xed\xa0\x80\xed\xb0\x80", 1},
    {"valid text, then a surrogate",
     "\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5\xed\xa0\x80"
     "edited",
     12},
    {"lead then ascii", "\xc2\x41", 1},
    {"three-byte lead then ascii", "\xe1\x80\x41", 2},
    {"cut after a two-byte lead", "ok\xc2", -2},
    {"cut inside three bytes", "\xe2\x82", -2},
    {"cut inside four bytes", "\xf0\x9f\x98", -2},
    {"long ascii then a bad byte", std::string(37, 'a') + "\xc0", 37},
};

}  // namespace

TEST(Utf8Validator, WholeByteByByteAndSplitAnywhere) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto bytes = B(c.text);
        EXPECT_EQ(IsValidUtf8(bytes), c.rejectAt == -1);

        // Byte by byte: fails exactly at the first byte that cannot fit, and stays failed.
        Utf8Validator v;
        int failedAt = -1;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            if (!v.Feed({bytes.data() + k, 1})) {
                failedAt = static_cast<int>(k);
                break;
            }
        }
        if (c.rejectAt >= 0) {
            EXPECT_EQ(failedAt, c.rejectAt);
            EXPECT_FALSE(v.Feed(B("a"))) << "a failed text stays failed";
        } else {
            EXPECT_EQ(failedAt, -1);
            EXPECT_EQ(v.Complete(), c.rejectAt == -1);
        }

        // Two pieces, cut at every position: the same verdict as the whole.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            Utf8Validator split;
            const bool ok = split.Feed({bytes.data(), cut}) &&
                            split.Feed({bytes.data() + cut, bytes.size() - cut});
            EXPECT_EQ(ok && split.Complete(), c.rejectAt == -1) << "cut at " << cut;
        }
    }
}

TEST(Utf8Validator, EveryCodePointEncodesValidAndEveryLoneByteIsJudged) {
    auto encode = [](uint32_t cp) {
        std::string s;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return s;
    };
    int wrong = 0;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        if (IsValidUtf8(B(encode(cp))) == surrogate) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // One byte alone is text only when it is ASCII.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(IsValidUtf8(B(one)), b < 0x80) << b;
    }
}
