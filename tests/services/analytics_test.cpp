/*
 * Checks how game happenings become named analytics events with JSON parameters, and how the local
 * service writes them to disk. The fixture puts a fake service into a real AnalyticsManager on an
 * engine; events arrive either by a direct write call or through the static events of AuthManager,
 * SettingView and HttpClient, and end up in one vector the tests read. Those static events and
 * AnalyticsManager::Instance are shared by the whole process, so a manager has to let go of them
 * when its engine ends, or later tests would see it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accounts/auth_manager.h"
#include "engine/core/engine.h"
#include "engine/core/node.h"
#include "http/http_client.h"
#include "services/analytics/analytics_manager.h"
#include "shell/setting_view.h"

namespace Trelvani {
namespace {

// Parameters are kept as text, so a different key order or value type fails a plain string
// comparison.
struct Recorded {
    std::string name;
    std::string params;  // the parameter object as written, keys in their order
};

// Writes to a vector owned by the fixture, because the manager takes ownership of the service; the
// tests need no pointer to the fake.
class FakeService : public AnalyticsService {
public:
    explicit FakeService(std::vector<Recorded>* out) : out_(out) {}
    void LogEvent(const std::string& name, const nlohmann::ordered_json& params) override {
        // Assigning to an existing key keeps its position in ordered_json, so the expected text
        // still checks where the key stands. An event without the key stays without it.
        nlohmann::ordered_json copy = params;
        // The elapsed time varies; its presence and place are what matter.
        if (copy.contains("time_sll")) copy["time_sll"] = "T";
        out_->push_back({name, copy.dump()});
    }

private:
    std::vector<Recorded>* out_;
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_ = engine_.Root().AddChild("AnalyticsManager").AddComponent<AnalyticsManager>();
        // Set right after the component is made and before any event, so everything a test causes
        // reaches the fake.
        manager_->_service = std::make_unique<FakeService>(&events_);
    }

    engine::Engine engine_;
    AnalyticsManager* manager_ = nullptr;
    std::vector<Recorded> events_;
};

TEST_F(AnalyticsTest, EveryWriteHasItsNameAndKeysInOrder) {
    struct Case {
        // Takes the manager as an argument, so the table needs no captures and the loop chooses
        // the target.
        std::function<void(AnalyticsManager&)> write;
        Recorded expected;
    };
    const std::vector<Case> cases = {
        {[](AnalyticsManager& a) { a.WriteRegisterEvent("budi"); },
         {"register", R"({"username":"budi"})"}},
        {[](AnalyticsManager& a) { a.WriteLoginEvent("budi"); },
         {"login", R"({"username":"budi"})"}},
        {[](AnalyticsManager& a) { a.WriteClickBuyShopItemEvent("budi", "p1", "Koin"); },
         {"click_shop_item", R"({"username":"budi","itemId":"p1","itemName":"Koin"})"}},
        {[](AnalyticsManager& a) { a.WriteOpenMenuEvent("Menu Shop"); },
         {"access_menu", R"({"menuName":"Menu Shop","time_sll":"T"})"}},
        {[](AnalyticsManager& a) { a.WriteWatchVideoAds(); },
         {"watch_video_ads", R"({"time_sll":"T"})"}},
        {[](AnalyticsManager& a) { a.WriteDisconnectedEvent(); },
         {"disconnected", R"({"time_sll":"T"})"}},
        {[](AnalyticsManager& a) { a.WriteHttpErrorEvent("https://x/a", "bad", "full text"); },
         {"error_login",
          R"({"url":"https://x/a","errorMsg":"bad","errorDetail":"full text","time_sll":"T"})"}},
        {[](AnalyticsManager& a) { a.WritePlayArenaEvent("budi", true); },
         {"play_arena", R"({"username":"budi","playing":true})"}},
        {[](AnalyticsManager& a) { a.WriteFinishPlayArenaEvent("budi", 3, 7, 2); },
         {"play_arena_finish",
          R"({"username":"budi","stage":3,"monsterKilled":7,"starCollected":2})"}},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so index 0 is this row's event and a size of 1 means that the call
        // wrote exactly once.
        events_.clear();
        c.write(*manager_);
        ASSERT_EQ(events_.size(), 1u) << c.expected.name;
        EXPECT_EQ(events_[0].name, c.expected.name);
        EXPECT_EQ(events_[0].params, c.expected.params);
    }
}

TEST_F(AnalyticsTest, SecondCopyDestroysItselfAndEventsAreRecordedOnce) {
    engine::Node& copyNode = engine_.Root().AddChild("AnalyticsManager2");
    auto* copy = copyNode.AddComponent<AnalyticsManager>();
    (void)copy;
    // One step is enough for the second copy's node to be gone from the tree.
    engine_.RunFixedStep(1);
    EXPECT_EQ(AnalyticsManager::Instance, manager_);
    EXPECT_EQ(engine_.Root().Find("AnalyticsManager2"), nullptr);
    // Goes through the static event rather than the manager, which shows that removing the copy
    // did not take the first manager's subscription with it.
    AuthManager::OnLoginSucceeded.Invoke("budi");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].name, "login");
}

TEST_F(AnalyticsTest, EventsOfLowerRoomsAreWritten) {
    // No step has run since SetUp, so the manager must be subscribed as soon as AddComponent
    // returns.
    AuthManager::OnRegisterSucceeded.Invoke("siti");
    SettingView::OnOpenMenu.Invoke("Menu Settings");
    HttpClient::OnHttpError.Invoke("https://h/v", "Exception : bad", "detail text");
    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[0].name, "register");
    EXPECT_EQ(events_[1].params, R"({"menuName":"Menu Settings","time_sll":"T"})");
    EXPECT_EQ(events_[2].name, "error_login");
    EXPECT_EQ(
        events_[2].params,
        R"({"url":"https://h/v","errorMsg":"Exception : bad","errorDetail":"detail text","time_sll":"T"})");
}

// Uses no fixture, so no manager exists here. When earlier tests ran in the same process, the zero
// counts also show that their managers unsubscribed.
TEST(AnalyticsNoInstance, EventsOfLowerRoomsAreSkipped) {
    engine::Engine engine;
    EXPECT_EQ(AnalyticsManager::Instance, nullptr);
    EXPECT_EQ(AuthManager::OnLoginSucceeded.Count(), 0u);
    EXPECT_EQ(SettingView::OnOpenMenu.Count(), 0u);
}

TEST(LocalAnalyticsService, AppendsOneObjectPerLine) {
    // mkdtemp replaces the six X's in place, so the path has to sit in a writable string and not
    // in a literal.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "narvo-analytics-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    LocalAnalyticsService service(dir + "/analytics.jsonl");
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["menuName"] = "Menu Help";
    p["time_sll"] = 1.5;
    service.LogEvent("access_menu", p);
    // An explicit empty object, since a default json value is null and would not be written as {}.
    service.LogEvent("watch_video_ads", nlohmann::ordered_json::object());
    // The service is still alive while the file is read, so each line must have reached the file
    // by the time LogEvent returned.
    std::ifstream in(dir + "/analytics.jsonl");
    std::string first, second, rest;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, R"({"event":"access_menu","params":{"menuName":"Menu Help","time_sll":1.5}})");
    EXPECT_EQ(second, R"({"event":"watch_video_ads","params":{}})");
    // A third read has to fail: two events make two lines, with no blank line after them.
    EXPECT_FALSE(std::getline(in, rest));
    // Compares the whole permission set, so a single extra bit for group or others fails.
    EXPECT_EQ(std::filesystem::status(dir + "/analytics.jsonl").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Trelvani
