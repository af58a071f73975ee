/*
 * Tests the tip pictures: a file name is turned into an index or refused with -1, the clock
 * selects the tip of the day, and the generated pictures start as JPEG files do.
 */
#include <gtest/gtest.h>

#include "server/tips.h"

namespace narvo::server {
namespace {

TEST(Tips, PicturePathsOutsideTheTipsNameNone) {
    struct Case {
        const char* tail;
        int index;
    } cases[] = {{"0.jpg", 0},   {"2.jpg", 2},   {"3.jpg", -1},        {"0002.jpg", 2},
                 {"", -1},       {".jpg", -1},   {"1.png", -1},        {"../0.jpg", -1},
                 {"-1.jpg", -1}, {"1.jpg/", -1}, {"99999999.jpg", -1}, {"1 .jpg", -1}};
    // With 3 tips the valid indexes are 0 to 2; leading zeros are accepted.
    for (const Case& c : cases) EXPECT_EQ(TipIndex(c.tail, 3), c.index) << c.tail;
    EXPECT_EQ(TipIndex("0.jpg", 0), -1);
}

TEST(Tips, OneTipPerDayInTurn) {
    constexpr int64_t kDay = 86400;
    EXPECT_EQ(TipOfDay(0, 3), 0u);
    EXPECT_EQ(TipOfDay(kDay - 1, 3), 0u);
    EXPECT_EQ(TipOfDay(kDay, 3), 1u);
    // Day 5 of 3 tips gives 5 mod 3 = 2.
    EXPECT_EQ(TipOfDay(5 * kDay + 7, 3), 2u);
    EXPECT_EQ(TipOfDay(-kDay, 3), 0u);
    EXPECT_EQ(TipOfDay(kDay, 0), 0u);
}

TEST(Tips, PicturesAreJpegs) {
    auto pictures = MakeTipPictures();
    ASSERT_EQ(pictures.size(), 3u);
    for (const auto& p : pictures) {
        ASSERT_GT(p.size(), 2u);
        EXPECT_EQ(p[0], 0xFF);
        EXPECT_EQ(p[1], 0xD8);
    }
}

}  // namespace
}  // namespace narvo::server
