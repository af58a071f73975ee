// The push messaging manager on the local push service: one set-up per run however often the
// component is made, the token kept in the data directory, and never logged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "services/push/local_push_service.h"
#include "services/push/push_messaging_manager.h"

namespace {

using Trelvani::PushMessagingManager;
using Trelvani::Push::LocalPushService;

// Gives each test an empty data directory, the place where the local push service keeps its token.
class PushMessagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("narvo-push-" + std::to_string(::getpid()));
        // A process id can come round again, and a token left by an earlier run would be loaded
        // instead of a new one being made.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::platform::SetDataDir(dir.string());
    }
    void TearDown() override {
        std::error_code ec;
        // With an error_code the removal reports failure without throwing, so cleaning up cannot
        // fail a test.
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

TEST_F(PushMessagingTest, TokenIsKeptPrivateAndStableAndABrokenFileIsReplaced) {
    const std::string token = LocalPushService::LoadOrCreateToken(dir.string());
    ASSERT_EQ(token.size(), 64u);
    // The second call must find the first one's file; making a token on every call would give a
    // different value.
    EXPECT_EQ(LocalPushService::LoadOrCreateToken(dir.string()), token);
    struct stat st {};
    ASSERT_EQ(::stat((dir / Trelvani::Push::kTokenFileName).c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving 0600: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The temporary stream closes at the end of this statement, so the bad content is in the file
    // before the next load reads it.
    std::ofstream(dir / Trelvani::Push::kTokenFileName) << "not a token\n";
    const std::string fresh = LocalPushService::LoadOrCreateToken(dir.string());
    EXPECT_EQ(fresh.size(), 64u);
    EXPECT_NE(fresh, token);
    // Shows that the replacement was saved too, not just returned.
    EXPECT_EQ(LocalPushService::LoadOrCreateToken(dir.string()), fresh);
}

TEST_F(PushMessagingTest, ASecondCopyDestroysItselfAndStartsNoSecondSetUp) {
    auto service = std::make_unique<LocalPushService>();
    // Kept because ownership moves to the installed service; the pointer is used only while that
    // service stays installed.
    LocalPushService* local = service.get();
    Trelvani::Push::InstallPushService(std::move(service));
    // Taken before the engine starts, so the count below covers this test's set-up lines and none
    // from earlier tests.
    const std::size_t since = engine::log::NextIndex();
    {
        engine::Engine e;
        e.SetFixedStep(true);
        auto* first =
            e.Root().AddChild("PushMessagingManager").AddComponent<PushMessagingManager>();
        // The first manager gets frames of its own to finish setting up, so the copy arrives when
        // there is already something to repeat.
        e.StepFrame();
        e.StepFrame();
        ASSERT_EQ(PushMessagingManager::Instance, first);
        engine::Node& second = e.Root().AddChild("PushMessagingManager");
        second.AddComponent<PushMessagingManager>();
        // Leaves the copy several frames in which a second set-up would show in the log.
        for (int i = 0; i < 5; ++i) e.StepFrame();
        EXPECT_EQ(PushMessagingManager::Instance, first);
        EXPECT_TRUE(first->IsPushServiceOk());
        const std::string token = first->NotifToken();
        EXPECT_EQ(token, LocalPushService::LoadOrCreateToken(dir.string()));
        EXPECT_EQ(local->Topics().count(Trelvani::kGeneralTopic), 1u);

        int setUps = 0;
        for (const auto& line : engine::log::LinesSince(since)) {
            // Looks for the token in every line since the start, not just in those about push
            // messaging.
            EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
            if (line.text.find("Push service dependencies are fine") != std::string::npos) ++setUps;
        }
        EXPECT_EQ(setUps, 1);

        // A later token replaces the kept one.
        local->TokenReceived("newer-token");
        EXPECT_EQ(first->NotifToken(), "newer-token");
    }
    // The engine ended with the block above, and the manager must have cleared Instance with it.
    // The service is uninstalled only afterwards, so the manager never outlives it.
    EXPECT_EQ(PushMessagingManager::Instance, nullptr);
    Trelvani::Push::InstallPushService(nullptr);
}

// Installs `service`, makes a push manager on a fresh engine, steps `frames` frames and hands the
// manager to `check`; the service is uninstalled afterwards.
template <typename Check>
void WithManager(std::unique_ptr<Trelvani::Push::PushService> service, int frames, Check check) {
    Trelvani::Push::InstallPushService(std::move(service));
    {
        engine::Engine e;
        e.SetFixedStep(true);
        auto* manager =
            e.Root().AddChild("PushMessagingManager").AddComponent<PushMessagingManager>();
        for (int i = 0; i < frames; ++i) e.StepFrame();
        // Runs while the engine is alive; the manager belongs to it, so `check` must not keep the
        // reference.
        check(*manager);
    }
    Trelvani::Push::InstallPushService(nullptr);
}

// A service whose dependencies are not there: no token is asked for, no topic subscribed.
class MissingPushService final : public Trelvani::Push::PushService {
public:
    void CheckAndFixDependencies(
        std::function<void(Trelvani::Push::DependencyStatus)> done) override {
        // Answers at once, inside the call, so the manager hears the result without waiting for a
        // later frame.
        done(Trelvani::Push::DependencyStatus::UnavailableMissing);
    }
    std::string DefaultApp() const override { return "missing"; }
    // Counts the request and never calls back; the test needs to know only whether it was made.
    void GetToken(std::function<void(bool, const std::string&)>) override { ++tokenRequests; }
    void Subscribe(const std::string&) override { ++topicChanges; }
    void Unsubscribe(const std::string&) override { ++topicChanges; }
    int tokenRequests = 0;
    int topicChanges = 0;
};

TEST_F(PushMessagingTest, UnavailableDependenciesLeaveThePushServiceOff) {
    auto service = std::make_unique<MissingPushService>();
    MissingPushService* missing = service.get();
    const std::size_t since = engine::log::NextIndex();
    WithManager(std::move(service), 1, [&](PushMessagingManager& manager) {
        // Asks for a topic change after the failed set-up. The manager has to ignore it, which the
        // zero in topicChanges confirms.
        manager.SetupNotification(false);
        EXPECT_FALSE(manager.IsPushServiceOk());
        EXPECT_EQ(manager.NotifToken(), "");
        EXPECT_EQ(missing->tokenRequests, 0);
        EXPECT_EQ(missing->topicChanges, 0);
        bool logged = false;
        for (const auto& line : engine::log::LinesSince(since))
            logged = logged || line.text.find("UnavailableMissing") != std::string::npos;
        EXPECT_TRUE(logged);
    });
}

// A service that throws at one step: the error is logged, the steps after it in that operation
// are skipped, and the game goes on.
class ThrowingPushService final : public Trelvani::Push::PushService {
public:
    explicit ThrowingPushService(std::string step) : step_(std::move(step)) {}
    void CheckAndFixDependencies(
        std::function<void(Trelvani::Push::DependencyStatus)> done) override {
        // Throws before `done` is called, so in the "check" case the manager gets no status and
        // has only the exception to go by.
        Maybe("check");
        done(Trelvani::Push::DependencyStatus::Available);
    }
    std::string DefaultApp() const override {
        Maybe("app");
        return "throwing";
    }
    // Neither throws nor answers; the count shows whether set-up got as far as asking for a token.
    void GetToken(std::function<void(bool, const std::string&)>) override { ++tokenRequests; }
    void Subscribe(const std::string&) override { Maybe("subscribe"); }
    void Unsubscribe(const std::string&) override {}
    int tokenRequests = 0;

private:
    // const because DefaultApp, which calls it, is const.
    void Maybe(const std::string& step) const {
        if (step == step_) throw std::runtime_error("refused at " + step);
    }
    std::string step_;
};

TEST_F(PushMessagingTest, AThrowingServiceIsLoggedAndTheGameGoesOn) {
    struct Case {
        std::string step;
        std::string line;
        bool ok;
        int tokenRequests;
    };
    // The rows show how far each failure reaches. Throwing at "check" or "app" leaves the service
    // off with no token requested, while throwing at "subscribe" leaves it on with its one request
    // made, so a failed topic change does not undo the set-up.
    const Case cases[] = {
        {"check", "Push dependency check failed: refused at check", false, 0},
        {"app", "Push set-up failed: refused at app", false, 0},
        {"subscribe", "Push topic change failed: refused at subscribe", true, 1},
    };
    for (const auto& c : cases) {
        auto service = std::make_unique<ThrowingPushService>(c.step);
        ThrowingPushService* throwing = service.get();
        const std::size_t since = engine::log::NextIndex();
        WithManager(std::move(service), 3, [&](PushMessagingManager& manager) {
            EXPECT_EQ(manager.IsPushServiceOk(), c.ok) << c.step;
            EXPECT_EQ(throwing->tokenRequests, c.tokenRequests) << c.step;
            // Needs the exact text at Error level; the same message logged at a lower level would
            // not count.
            bool logged = false;
            for (const auto& line : engine::log::LinesSince(since))
                logged = logged || (line.text == c.line && line.level == engine::log::Level::Error);
            EXPECT_TRUE(logged) << c.step;
        });
    }
}

}  // namespace
