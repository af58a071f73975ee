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

// 100 places, 40 per address, the last 20 kept: each address fills up to half of what is free
// (at least 4), and once only the kept places are left, an address with few connections still
// gets in while one that holds many does not.
TEST(ConnectionLimits, SharesShrinkAsTheTableFills) {
    ConnectionLimits limits(40, 100, 20, true);
    std::vector<std::shared_ptr<ConnectionLimits::Ticket>> held;
    auto fill = [&](const std::string& address) {
        size_t n = 0;
        while (auto t = limits.Admit(address)) {
            held.push_back(std::move(t));
            ++n;
        }
        return n;
    };
    std::vector<size_t> got;
    for (int i = 0; i < 8; ++i) got.push_back(fill("attacker" + std::to_string(i)));
    EXPECT_EQ(got, (std::vector<size_t>{27, 18, 12, 8, 5, 4, 4, 4}));
    EXPECT_EQ(limits.Open(), 82u);
    EXPECT_FALSE(limits.Admit("attacker0"));
    EXPECT_TRUE(limits.Admit("player")) << "a new address uses a kept place";
    EXPECT_EQ(fill("latecomer"), 4u);
}

TEST(AccountConnections, TheOldestBeyondTheCapAreClosed) {
    AccountConnections accounts(2);
    std::vector<int> closed;
    std::vector<uint64_t> ids;
    for (int i = 0; i < 4; ++i) {
        std::vector<std::function<void()>> evicted;
        ids.push_back(accounts.Add(
            7, [&closed, i] { closed.push_back(i); }, evicted));
        for (auto& close : evicted) close();
    }
    EXPECT_EQ(closed, (std::vector<int>{0, 1}));
    EXPECT_EQ(accounts.Open(7), 2u);
    accounts.Remove(7, ids[3]);
    accounts.Remove(7, ids[0]);  // already gone: nothing happens
    EXPECT_EQ(accounts.Open(7), 1u);
    EXPECT_EQ(accounts.Open(8), 0u);
}

}  // namespace
}  // namespace narvo::server
