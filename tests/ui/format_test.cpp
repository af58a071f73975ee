/*
 * Pins the exact text that the number, time, score and price formatters give, through tables of
 * inputs and expected strings. The number tables share a few rules: dots between groups of three
 * digits, halves rounded away from zero, and, where short notation applies, a suffix from one
 * million up that is picked before rounding. IntExtensions and NumberFormatter differ over the
 * prefix once a suffix is used. The process locale is the one piece of shared state changed here,
 * and the test that changes it puts it back.
 */
#include "ui/int_extensions.h"
#include "ui/number_formatter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace Trelvani {
namespace {

struct IntCase {
    std::int64_t value;
    bool useNotation;
    // Goes in front of the number, so 500 with "Rp " gives "Rp 500".
    const char* postfix;
    const char* expected;
};

TEST(IntExtensionsTest, ToIntegerStringBothWidths) {
    // With notation on, 2500000 is 2.5 million and rounds up to "3 M". 999999999 is still under a
    // billion, so it keeps M and rounds to "1.000 M", while 12345 is too small for a suffix and is
    // only grouped.
    const IntCase cases[] = {
        {0, false, "", "0"},
        {999, false, "", "999"},
        {1000, false, "", "1.000"},
        {1234567, false, "", "1.234.567"},
        {-1234567, false, "", "-1.234.567"},
        {-5000, false, "", "-5.000"},
        {-7, false, "", "-7"},
        {2147483647, false, "", "2.147.483.647"},
        {-2147483647 - 1, false, "", "-2.147.483.648"},
        {500, false, "Rp ", "Rp 500"},
        {2500000, true, "", "3 M"},
        {12345, true, "Rp ", "Rp 12.345"},
        {999999999, true, "", "1.000 M"},
        {1000000000, true, "", "1 B"},
        {0, true, "", "0"},
        {-7, true, "", "-7"},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntExtensions::ToIntegerString(c.value, c.useNotation, c.postfix), c.expected);
        // The 32-bit overload must agree with the 64-bit one wherever the value fits, including
        // both ends of the 32-bit range.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            EXPECT_EQ(IntExtensions::ToIntegerString(static_cast<std::int32_t>(c.value),
                                                     c.useNotation, c.postfix),
                      c.expected);
        }
    }
    // The lowest 64-bit value has no positive counterpart, so formatting it by negating first
    // would overflow.
    EXPECT_EQ(IntExtensions::ToIntegerString(std::numeric_limits<std::int64_t>::min()),
              "-9.223.372.036.854.775.808");
    EXPECT_EQ(IntExtensions::ToIntegerString(std::int64_t{1000000000000000}, true), "1 Quad");
}

TEST(IntExtensionsTest, GroupingIgnoresTheProcessLocale) {
    // Whatever locale the process runs in, the Indonesian separators are used.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    std::string saved = previous ? previous : "C";
    for (const char* loc : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) {
        // A locale that isn't installed makes setlocale return null and leave the current one in
        // force, so that pass repeats the previous locale instead of failing.
        std::setlocale(LC_ALL, loc);
        EXPECT_EQ(IntExtensions::ToIntegerString(1234567), "1.234.567");
        // Also tells the rounding rules apart: half to even would give 1.234.
        EXPECT_EQ(IntExtensions::ToDoubleString(1234.5), "1.235");
    }
    // The locale belongs to the whole process, so tests that run later would inherit the last one
    // set in the loop.
    std::setlocale(LC_ALL, saved.c_str());
}

struct DoubleCase {
    double value;
    const char* prefix;
    const char* expected;
};

TEST(NumberFormatterTest, ShortNotation) {
    // 1499999 and 1500000 sit on either side of the rounding point between 1 M and 2 M. Past the
    // last suffix the number grows instead, so 1e108 is "1.000 ade". A negative that rounds to
    // zero loses its sign, as -0.4 does.
    const DoubleCase cases[] = {
        {0, "", "0"},
        {-7, "", "-7"},
        {-1234567, "", "-1.234.567"},  // negatives never take the suffix form
        {999999, "", "999.999"},
        {999999, "Rp ", "Rp 999.999"},
        {1000000, "Rp ", "1 M"},  // the prefix is not part of the suffix form
        {1499999, "", "1 M"},
        {1500000, "", "2 M"},
        {25000000, "", "25 M"},
        {123456789, "", "123 M"},
        {999999999, "", "1.000 M"},
        {1e9, "", "1 B"},
        {1e12, "", "1 T"},
        {1e15, "", "1 Quad"},
        {1e18, "", "1 Quint"},
        {1e21, "", "1 Set"},
        {1e33, "", "1 Decil"},
        {1e36, "", "1 aaa"},
        {1e105, "", "1 ade"},
        {1e108, "", "1.000 ade"},
        {2.5, "", "3"},
        {-2.5, "", "-3"},
        {0.4, "", "0"},
        {-0.4, "", "0"},
        {std::numeric_limits<double>::infinity(), "", "\u221E"},
        {std::nan(""), "", "NaN"},
    };
    NumberFormatter f;
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(f.shortNotation(c.value, c.prefix), c.expected);
    }
}

TEST(NumberFormatterTest, SuffixTableIsFixed) {
    // Stops the test on a wrong size, since the lines below read up to index 33.
    ASSERT_EQ(NumberFormatter::shortNames.size(), 34u);
    EXPECT_EQ(NumberFormatter::shortNames[0], "M");
    EXPECT_EQ(NumberFormatter::shortNames[9], "Decil");
    EXPECT_EQ(NumberFormatter::shortNames[10], "aaa");
    EXPECT_EQ(NumberFormatter::shortNames[33], "ade");
    // Each suffix names exactly its power: 10^(3i+6) is written "1 <suffix>".
    NumberFormatter f;
    // Runs from 10^6 at index 0 to 10^105 at index 33. A suffix chosen one place too low would
    // show as "1.000" with the previous name.
    for (std::size_t i = 0; i < NumberFormatter::shortNames.size(); ++i) {
        SCOPED_TRACE(i);
        double v = std::pow(10.0, 3.0 * static_cast<double>(i) + 6);
        EXPECT_EQ(f.shortNotation(v, ""), "1 " + std::string(NumberFormatter::shortNames[i]));
    }
    EXPECT_EQ(IntExtensions::ci.name, "id-Id");
    // The smallest value that takes a suffix, matching the 10^6 of the first table entry.
    EXPECT_EQ(IntExtensions::PrefixStartPoint, 1000000);
}

// Unlike shortNotation, this keeps the prefix in front of a suffixed number, as in "Rp 3 M". The
// threshold is tested on the unrounded value, so 999999.5 is grouped even though it rounds to a
// million.
TEST(IntExtensionsTest, ToDoubleString) {
    const DoubleCase cases[] = {
        {2500000, "Rp ", "Rp 3 M"},
        {999999.4, "Rp ", "Rp 999.999"},
        {999999.5, "Rp ", "Rp 1.000.000"},  // below the start point: grouped, not suffixed
        {1e15, "", "1 Quad"},
        {-2.5, "", "-3"},
        {1e20 * -1, "", "-100.000.000.000.000.000.000"},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntExtensions::ToDoubleString(c.value, c.prefix), c.expected);
    }
}

// A duration in seconds and its text, shared by the three time tests.
struct TimeCase {
    std::int32_t value;
    const char* expected;
};

// Hours run past 24 before days take over: 89999 is 24 h 59 min 59 s, and 90000, a full 25 hours,
// switches to days. Days are cut down, so 200000 / 86400 = 2.3 shows 2.
TEST(IntExtensionsTest, ToTimerString) {
    const TimeCase cases[] = {
        {0, "0"},
        {-5, "0"},
        {1, "00:00:01"},
        {3661, "01:01:01"},
        {89999, "24:59:59"},
        {90000, "TERSISA 1 HARI"},
        {200000, "TERSISA 2 HARI"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntExtensions::ToTimerString(c.value), c.expected);
    }
}

// Whole hours are dropped, leaving the minutes within the hour: 3700 - 3600 = 100 seconds gives
// "01:40", and 7325 - 7200 = 125 gives "02:05". The switch to days comes at 90000, as in
// ToTimerString.
TEST(IntExtensionsTest, ToMinuteSecondString) {
    const TimeCase cases[] = {
        {0, "00:00"},
        {-3, "00:00"},
        {299, "04:59"},
        {60, "01:00"},
        {3599, "59:59"},
        {3600, "00:00"},
        {3700, "01:40"},
        {7325, "02:05"},
        {89999, "59:59"},
        {90000, "TERSISA 1 HARI"},
        {2147483647, "TERSISA 24855 HARI"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntExtensions::ToMinuteSecondString(c.value), c.expected);
    }
}

// The sign is ignored and each unit is cut down, not rounded. A month is 30 days and a year 360,
// so 31103999 is still "11M". Lowercase m is minutes and capital M months. The magnitude of the
// lowest 32-bit value doesn't fit in 32 bits, so it needs a wider type before negation.
TEST(IntExtensionsTest, ToRelativeTime) {
    const TimeCase cases[] = {
        {0, "0m"},
        {59, "0m"},
        {61, "1m"},
        {-120, "2m"},
        {3599, "59m"},
        {3600, "1H"},
        {7200, "2H"},
        {86399, "23H"},
        {86400, "1D"},
        {2592000, "1M"},
        {31103999, "11M"},
        {31104000, "1Y"},
        {-2147483647 - 1, "69Y"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntExtensions::ToRelativeTime(c.value), c.expected);
    }
}

// Text that reads as a whole 32-bit number is grouped, with outer spaces and a single plus sign
// dropped. Everything else comes back unchanged, including 2147483648, one above the 32-bit
// maximum.
TEST(IntExtensionsTest, ScoresThatAreNotNumbersShowAsTheyCame) {
    struct Case {
        const char* score;
        const char* shown;
    } cases[] = {{"1234567", "1.234.567"},
                 {"0", "0"},
                 {"-5000", "-5.000"},
                 {"12.5", "12.5"},
                 {"abc", "abc"},
                 {"", ""},
                 {"2147483648", "2147483648"},
                 {" 42 ", "42"},
                 {"1e3", "1e3"},
                 {"+7", "7"},
                 {"+-7", "+-7"}};
    for (const Case& c : cases)
        EXPECT_EQ(IntExtensions::ToScoreString(c.score), c.shown) << c.score;
}

// Prices stay fully grouped above a million, where short notation would hide the exact amount.
TEST(IntExtensionsTest, PricesInRupiah) {
    EXPECT_EQ(IntExtensions::ToPriceString(49000), "Rp 49.000");
    EXPECT_EQ(IntExtensions::ToPriceString(0), "Rp 0");
    EXPECT_EQ(IntExtensions::ToPriceString(1250000), "Rp 1.250.000");
}

}  // namespace
}  // namespace Trelvani
