#include <gtest/gtest.h>

#include "server/rate_limit.h"

namespace narvo::server {
namespace {

TEST(RateLimiter, ABurstThenOneTokenPerInterval) {
    auto now = std::chrono::steady_clock::time_point{};
    RateLimiter limiter(3, 0.5, [&] { return now; });
    EXPECT_TRUE(limiter.Take("a"));
    EXPECT_TRUE(limiter.Take("a"));
    EXPECT_TRUE(limiter.Take("a"));
    EXPECT_FALSE(limiter.Take("a"));
    EXPECT_TRUE(limiter.Take("b")) << "keys are counted apart";
    now += std::chrono::seconds(1);
    EXPECT_FALSE(limiter.Take("a")) << "half a token after one second";
    now += std::chrono::seconds(1);
    EXPECT_TRUE(limiter.Take("a"));
    limiter.Give("a");
    EXPECT_TRUE(limiter.Take("a")) << "a token given back can be taken again";
    now += std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a"));
    EXPECT_FALSE(limiter.Take("a")) << "never more than the burst";
}

TEST(RateLimiter, AFloodOfDistinctKeysDoesNotGrowTheTableWithoutBound) {
    auto now = std::chrono::steady_clock::time_point{};
    RateLimiter limiter(2, 1, [&] { return now; });
    for (int i = 0; i < 50000; ++i) {
        limiter.Take("key" + std::to_string(i));
        if (i % 1000 == 0) now += std::chrono::seconds(5);
    }
    EXPECT_LE(limiter.Keys(), 11000u);
}

TEST(ConnectionLimits, PerAddressAndTotal) {
    ConnectionLimits limits(2, 3);
    auto a1 = limits.Admit("a"), a2 = limits.Admit("a");
    ASSERT_TRUE(a1 && a2);
    EXPECT_FALSE(limits.Admit("a"));
    auto b1 = limits.Admit("b");
    ASSERT_TRUE(b1);
    EXPECT_FALSE(limits.Admit("c")) << "the total is reached";
    a1.reset();
    EXPECT_EQ(limits.Open(), 2u);
    EXPECT_TRUE(limits.Admit("c")) << "a place given back is free again";
}

}  // namespace
}  // namespace narvo::server
