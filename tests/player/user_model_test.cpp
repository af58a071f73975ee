/*
 * Exercises the player's item store and the two class-wide events it raises: one per item change,
 * and one per batch with a bit mask of what changed. Since the events belong to the class, the
 * fixture's single subscription also records changes made in models that a test builds locally.
 * Tests read those records beside the store itself to check the value, the count and the order of
 * the notices. Calls inside ChangeTogether still raise item events at once, while the batch notice
 * and item followers wait until the outermost batch ends.
 */
#include "player/user_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

namespace Trelvani {
namespace {

// Records every change the class-wide event announces while the fixture lives.
class UserModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        sub_ = UserModel::OnUserItemChanged.Subscribe([this](const UserItemChangedArgs& a) {
            seen_.emplace_back(a.UserItem->itemName, a.UserItem->Quantity());
            items_.push_back(a.UserItem);
        });
    }

    // A missing key fails the test but does not stop it; -1 is returned then, so the null item is
    // not dereferenced.
    std::int32_t Qty(const std::string& key) {
        UserItem* item = nullptr;
        EXPECT_TRUE(model_.TryGetUserItem(key, item)) << key;
        return item ? item->Quantity() : -1;
    }

    UserModel model_;
    std::vector<std::pair<std::string, std::int32_t>> seen_;
    std::vector<UserItem*> items_;
    // Declared last so that it is destroyed first, before the vectors its handler writes to.
    engine::Subscription sub_;
};

// Two writes of the same value must give two events, and both must point to one stored UserItem,
// which is updated in place and not replaced.
TEST_F(UserModelTest, AddUserItemAssignsAndRaisesEveryTimeWithTheStoredItem) {
    model_.AddUserItem("coin", 500);
    model_.AddUserItem("coin", 500);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0], std::make_pair(std::string("coin"), 500));
    EXPECT_EQ(seen_[1], std::make_pair(std::string("coin"), 500));
    EXPECT_EQ(items_[0], items_[1]);

    UserItem* stored = nullptr;
    ASSERT_TRUE(model_.TryGetUserItem("coin", stored));
    EXPECT_EQ(stored, items_[0]);

    // Assigns rather than adds; a handler holding the args sees the newer value.
    model_.AddUserItem("coin", 20);
    EXPECT_EQ(Qty("coin"), 20);
    EXPECT_EQ(items_[0]->Quantity(), 20);
}

TEST_F(UserModelTest, AddUserItemCreatesAMissingKeyWithOneEvent) {
    // A non-null junk pointer, never dereferenced: it shows that a failed lookup writes nullptr
    // instead of leaving the argument as it was.
    UserItem* item = reinterpret_cast<UserItem*>(1);
    EXPECT_FALSE(model_.TryGetUserItem("hammer", item));
    EXPECT_EQ(item, nullptr);
    model_.AddUserItem("hammer", 7);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], std::make_pair(std::string("hammer"), 7));
    EXPECT_EQ(Qty("hammer"), 7);
}

TEST_F(UserModelTest, KeysAreCaseSensitive) {
    model_.AddUserItem("coin", 1);
    UserItem* item = nullptr;
    EXPECT_FALSE(model_.TryGetUserItem("Coin", item));
    // Asking for 0 still fails under the wrong case, so a missing item is not the same as one with
    // quantity 0.
    EXPECT_FALSE(model_.IsEnough("COIN", 0));
}

TEST_F(UserModelTest, LocalOperations) {
    struct Case {
        const char* name;
        bool seed;
        std::int32_t start;
        bool increment;
        std::int32_t amount;
        bool result;
        std::int32_t after;  // -1: key must still be missing
    };
    // A refused operation leaves the quantity alone and raises nothing. Unlike AddUserItem,
    // neither operation creates a missing key. The last row goes one past 2147483647 and must land
    // on the lowest 32-bit value, written as -2147483647 - 1 because the literal 2147483648 does
    // not fit in a 32-bit int.
    const Case cases[] = {
        {"decrement below amount", true, 3, false, 5, false, 3},
        {"decrement to zero", true, 5, false, 5, true, 0},
        {"decrement partial", true, 9, false, 4, true, 5},
        {"decrement missing", false, 0, false, 1, false, -1},
        {"increment existing", true, 2, true, 3, true, 5},
        {"increment missing", false, 0, true, 1, false, -1},
        {"increment wraps at 32 bits", true, 2147483647, true, 1, true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserModel model;
        if (c.seed) model.AddUserItem("hammer", c.start);
        // Drops the event of the seeding AddUserItem, so that what is counted below comes from the
        // operation alone.
        seen_.clear();
        bool r = c.increment ? model.IncrementUserItemLocally("hammer", c.amount)
                             : model.DecrementUserItemLocally("hammer", c.amount);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(seen_.size(), c.result ? 1u : 0u);
        UserItem* item = nullptr;
        bool found = model.TryGetUserItem("hammer", item);
        if (c.after == -1) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(item->Quantity(), c.after);
            if (c.result) {
                EXPECT_EQ(seen_[0].second, c.after);
            }
        }
    }
}

TEST_F(UserModelTest, IsEnough) {
    EXPECT_FALSE(model_.IsEnough("hammer", 1));
    model_.AddUserItem("hammer", 0);
    EXPECT_FALSE(model_.IsEnough("hammer", 1));
    model_.AddUserItem("coin", 0);
    EXPECT_TRUE(model_.IsEnough("coin", 0));
    model_.AddUserItem("coin", 10);
    EXPECT_TRUE(model_.IsEnough("coin", 10));
    EXPECT_FALSE(model_.IsEnough("coin", 11));
}

TEST_F(UserModelTest, SeededItemReadableWithoutSubscribersHearingSetQuantity) {
    model_.AddUserItem("energy", 0);
    seen_.clear();
    UserItem* item = nullptr;
    ASSERT_TRUE(model_.TryGetUserItem("energy", item));
    EXPECT_EQ(item->Quantity(), 0);
    // Writing through the item pointer bypasses the model, so the value changes but no event is
    // raised.
    item->SetQuantity(4);
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(Qty("energy"), 4);
}

TEST_F(UserModelTest, EventIsClassWideAndOrderedAndSnapshotted) {
    UserModel other;
    std::vector<std::string> order;
    engine::Subscription late;
    // On the first change this handler subscribes late while the delivery is under way; late must
    // wait, and b must still be called. On the second change late is active, so nothing more is
    // added.
    engine::Subscription a =
        UserModel::OnUserItemChanged.Subscribe([&](const UserItemChangedArgs&) {
            order.push_back("a");
            // Subscribing during delivery waits for the next change.
            if (!late.Active())
                late = UserModel::OnUserItemChanged.Subscribe(
                    [&](const UserItemChangedArgs&) { order.push_back("late"); });
        });
    engine::Subscription b = UserModel::OnUserItemChanged.Subscribe(
        [&](const UserItemChangedArgs&) { order.push_back("b"); });

    other.AddUserItem("shield", 1);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    // The fixture's handler heard a change made in other, not in model_.
    EXPECT_EQ(seen_.back(), std::make_pair(std::string("shield"), 1));

    order.clear();
    // With b gone, late follows a: handlers run in the order they subscribed.
    b.Reset();
    model_.AddUserItem("shield", 2);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "late"}));
}

// The batch notice: once per batch after all of its item events, with the bits of every item
// written in it (the same value again included); outside a batch once per change.
TEST_F(UserModelTest, BatchesAreAnnouncedOnceAfterTheirItemEvents) {
    std::vector<std::pair<std::uint32_t, std::size_t>> batches;  // bits, item events before it
    engine::Subscription s =
        UserModel::OnUserItemsChanged.Subscribe([&](const UserItemsChangedArgs& a) {
            EXPECT_EQ(a.Model, &model_);
            batches.emplace_back(a.Changed, seen_.size());
        });
    model_.AddUserItem("coin", 5);
    // Four item events happen in here: coin, gem, shield and the increment, which takes seen_ from
    // 1 to 5 before the single notice. The nested batch only adds its shield bit to the outer one.
    model_.ChangeTogether([&] {
        model_.AddUserItem("coin", 5);
        model_.AddUserItem("gem", 1);
        model_.ChangeTogether([&] { model_.AddUserItem("shield", 2); });  // nested: no notice
        EXPECT_EQ(batches.size(), 1u) << "nothing before the outermost batch ends";
        model_.IncrementUserItemLocally("shield", 1);
        model_.DecrementUserItemLocally("coin", 100);  // refused: no change
    });
    model_.ChangeTogether([] {});  // nothing changed: no notice
    model_.DecrementUserItemLocally("shield", 1);

    using B = std::pair<std::uint32_t, std::size_t>;
    // gem has no bit of its own, so it is reported as Others.
    EXPECT_EQ(batches, (std::vector<B>{
                           {UserItemBit::Coin, 1},
                           {UserItemBit::Coin | UserItemBit::Shield | UserItemBit::Others, 5},
                           {UserItemBit::Shield, 6},
                       }));
    EXPECT_EQ(seen_.size(), 6u) << "every change keeps its own item event";
}

// A follower hears its items of a batch once it is over, in the order of the bits, with the
// stored item; the others' changes and a reset subscription are not heard.
TEST_F(UserModelTest, FollowersHearTheirItemsInTheFrameOrder) {
    std::vector<std::pair<std::string, std::int32_t>> heard;
    std::vector<UserItem*> heardItems;
    engine::Subscription follow =
        UserModel::FollowItems(UserItemBit::Energy | UserItemBit::MaxEnergy | UserItemBit::Others,
                               [&](const UserItemChangedArgs& a) {
                                   heard.emplace_back(a.UserItem->itemName, a.UserItem->Quantity());
                                   heardItems.push_back(a.UserItem);
                               });
    model_.ChangeTogether([&] {
        model_.AddUserItem("maxEnergy", 50);
        model_.AddUserItem("coin", 9);
        model_.AddUserItem("energy", 10);
        model_.AddUserItem("energy", 12);
        model_.AddUserItem("gem", 3);  // Others is not followed
        EXPECT_TRUE(heard.empty());
    });
    using P = std::pair<std::string, std::int32_t>;
    // energy comes first although maxEnergy was written first, and once although it was written
    // twice, with its last value 12.
    EXPECT_EQ(heard, (std::vector<P>{{"energy", 12}, {"maxEnergy", 50}}));
    UserItem* energy = nullptr;
    ASSERT_TRUE(model_.TryGetUserItem("energy", energy));
    EXPECT_EQ(heardItems[0], energy);

    heard.clear();
    model_.AddUserItem("maxEnergy", 60);  // outside a batch: at once
    EXPECT_EQ(heard, (std::vector<P>{{"maxEnergy", 60}}));
    follow.Reset();
    model_.AddUserItem("energy", 1);
    EXPECT_EQ(heard.size(), 1u);
}

TEST(UserItemBits, EachKeyHasItsBitAndOtherKeysShareOne) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"coin", UserItemBit::Coin},
        {"energy", UserItemBit::Energy},
        {"maxEnergy", UserItemBit::MaxEnergy},
        {"shield", UserItemBit::Shield},
        {"video", UserItemBit::Video},
        {"hammer", UserItemBit::Hammer},
        {"activityPoin", UserItemBit::ActivityPoin},
        {"Coin", UserItemBit::Others},
        {"", UserItemBit::Others},
    };
    for (const auto& [key, bit] : cases) {
        EXPECT_EQ(UserItemBitOf(key), bit) << key;
        if (bit != UserItemBit::Others) {
            // UserItemKeyOfBit takes a position, not a mask; countr_zero turns a single set bit
            // into it, as 4 gives 2. Others is left out because many keys share it, so it cannot
            // be turned back into one.
            EXPECT_STREQ(UserItemKeyOfBit(static_cast<std::size_t>(std::countr_zero(bit))), key);
        }
    }
}

}  // namespace
}  // namespace Trelvani
