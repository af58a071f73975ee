// engine::Event delivery semantics (engine/base/event.h).
#include "engine/base/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(EventTest, CalledInSubscriptionOrderWithArguments) {
    engine::Event<int, const std::string&> e;
    std::vector<std::string> got;
    auto a = e.Subscribe(
        [&](int i, const std::string& s) { got.push_back("a" + std::to_string(i) + s); });
    auto b = e.Subscribe(
        [&](int i, const std::string& s) { got.push_back("b" + std::to_string(i) + s); });
    e.Invoke(1, "x");
    // The call operator delivers just as Invoke does.
    e(2, "y");
    EXPECT_EQ(got, (std::vector<std::string>{"a1x", "b1x", "a2y", "b2y"}));
    EXPECT_EQ(e.Count(), 2u);
}

TEST(EventTest, SubscribedTwiceIsCalledTwice) {
    engine::Event<> e;
    int calls = 0;
    auto h = [&] { ++calls; };
    auto s1 = e.Subscribe(h);
    auto s2 = e.Subscribe(h);
    e.Invoke();
    EXPECT_EQ(calls, 2);
    // Each Subscribe gave its own handle, so this drops one of the two entries: 2 calls before
    // plus 1 now makes 3.
    s1.Reset();
    e.Invoke();
    EXPECT_EQ(calls, 3);
}

TEST(EventTest, SubscribeDuringDeliveryWaitsForTheNextRaise) {
    engine::Event<> e;
    std::vector<std::string> got;
    // Keeps the new handles alive. A Subscription unsubscribes when it is destroyed, so a
    // discarded one would never deliver "late".
    std::vector<engine::Subscription> added;
    auto s = e.Subscribe([&] {
        got.push_back("first");
        added.push_back(e.Subscribe([&] { got.push_back("late"); }));
    });
    e.Invoke();
    EXPECT_EQ(got, (std::vector<std::string>{"first"}));
    got.clear();
    e.Invoke();
    // This raise adds a second "late" handler, which waits in its turn, so "late" appears once.
    EXPECT_EQ(got, (std::vector<std::string>{"first", "late"}));
}

TEST(EventTest, UnsubscribeDuringDelivery) {
    engine::Event<> e;
    std::vector<std::string> got;
    // Declared ahead of first so that its handler can capture it. It is subscribed afterwards,
    // which places it later in the delivery order.
    engine::Subscription second;
    engine::Subscription first = e.Subscribe([&] {
        got.push_back("first");
        first.Reset();   // itself
        second.Reset();  // a later one: not called in this delivery either
    });
    second = e.Subscribe([&] { got.push_back("second"); });
    auto third = e.Subscribe([&] { got.push_back("third"); });
    e.Invoke();
    // Removing two entries during delivery must not make the loop skip the third.
    EXPECT_EQ(got, (std::vector<std::string>{"first", "third"}));
    got.clear();
    e.Invoke();
    EXPECT_EQ(got, (std::vector<std::string>{"third"}));
}

TEST(EventTest, SubscriptionLifetime) {
    engine::Event<> e;
    int calls = 0;
    {
        auto s = e.Subscribe([&] { ++calls; });
        EXPECT_TRUE(s.Active());
        e.Invoke();
    }
    e.Invoke();  // unsubscribed when the handle went away
    EXPECT_EQ(calls, 1);
    engine::Subscription moved;
    {
        auto s = e.Subscribe([&] { ++calls; });
        // The subscription now belongs to moved, so the end of s does not unsubscribe and the next
        // raise takes calls from 1 to 2.
        moved = std::move(s);
    }
    e.Invoke();
    EXPECT_EQ(calls, 2);
    // A handle outliving its event is harmless.
    auto dead = std::make_unique<engine::Event<>>();
    auto s = dead->Subscribe([] {});
    dead.reset();
    s.Reset();
    EXPECT_FALSE(s.Active());
}

TEST(EventTest, ClearDropsEveryone) {
    engine::Event<> e;
    int calls = 0;
    auto a = e.Subscribe([&] { ++calls; });
    auto b = e.Subscribe([&] {
        // At this point a has run. The handler of b finishes and counts itself although its entry
        // is gone, and c is skipped, which gives 2.
        e.Clear();
        ++calls;
    });
    auto c = e.Subscribe([&] { ++calls; });
    e.Invoke();
    EXPECT_EQ(calls, 2);  // c was cleared during delivery
    e.Invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(e.Count(), 0u);
}

}  // namespace

// A handler that destroys the event (its owner going away) ends nothing early: the delivery in
// progress still reaches every handler it started with, nested raises included, and the
// subscriptions outliving the event stay harmless.
TEST(EventTest, DestroyedByItsOwnHandlerDuringDelivery) {
    auto e = std::make_unique<engine::Event<int>>();
    std::vector<std::string> calls;
    std::vector<engine::Subscription> subs;
    subs.push_back(e->Subscribe([&](int depth) {
        calls.push_back("first " + std::to_string(depth));
        if (depth == 0) e->Invoke(1);  // nested raise, before the event goes
    }));
    subs.push_back(e->Subscribe([&](int depth) {
        calls.push_back("destroyer " + std::to_string(depth));
        if (depth == 0) e.reset();
    }));
    subs.push_back(e->Subscribe([&](int depth) {
        calls.push_back("last " + std::to_string(depth));
        subs[0].Reset();  // unsubscribing from an event that went meanwhile
    }));
    e->Invoke(0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 0", "first 1", "destroyer 1", "last 1",
                                               "destroyer 0", "last 0"}));
    for (auto& s : subs) s.Reset();
}
