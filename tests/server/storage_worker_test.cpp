// The storage worker's promises: a failing job is rolled back alone, and completions run only
// once their batch is committed (a second connection already sees the change).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <random>

#include "server/storage_context.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

class StorageWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-storage-test-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        file_ = TestDatabase(dir_);
        storage_ = std::make_unique<Storage>([this] {
            return std::make_unique<StorageContext>(file_, GameSettings{}, 1,
                                                    [] { return int64_t{0}; });
        });
    }
    void TearDown() override {
        storage_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string file_;
    std::unique_ptr<Storage> storage_;
};

TEST_F(StorageWorkerTest, CompletionsRunAfterTheCommit) {
    std::promise<int64_t> seen;
    storage_->Post([this, &seen](StorageContext& ctx) -> Storage::Completion {
        ctx.Store().SetSetting("probe", "written");
        return [this, &seen] {
            auto reader = OpenDatabase(file_);
            auto q = reader->Prepare("SELECT COUNT(*) FROM settings WHERE key = 'probe'");
            q->Step();
            seen.set_value(q->Int(0));
        };
    });
    EXPECT_EQ(seen.get_future().get(), 1);
}

TEST_F(StorageWorkerTest, AFailingJobIsRolledBackAlone) {
    std::atomic<int> failures{0};
    std::promise<void> last;
    storage_->Post([](StorageContext& ctx) -> Storage::Completion {
        ctx.Store().SetSetting("kept-before", "1");
        return {};
    });
    storage_->Post(
        [](StorageContext& ctx) -> Storage::Completion {
            ctx.Store().SetSetting("dropped", "1");
            throw std::runtime_error("job fails");
        },
        [&failures] { failures += 1; });
    storage_->Post([&last](StorageContext& ctx) -> Storage::Completion {
        ctx.Store().SetSetting("kept-after", "1");
        return [&last] { last.set_value(); };
    });
    last.get_future().get();
    EXPECT_EQ(failures.load(), 1);
    auto present = [&](const char* key) {
        return storage_->Call(
            [key](StorageContext& ctx) { return ctx.Store().Setting(key).has_value(); });
    };
    EXPECT_TRUE(present("kept-before"));
    EXPECT_FALSE(present("dropped"));
    EXPECT_TRUE(present("kept-after"));
}

TEST_F(StorageWorkerTest, CallReturnsValuesAndRethrows) {
    EXPECT_EQ(storage_->Call([](StorageContext&) { return 41 + 1; }), 42);
    EXPECT_THROW(storage_->Call([](StorageContext&) -> int { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(storage_->Call([](StorageContext& ctx) { return ctx.Store().PlayerCount(); }), 0);
}

TEST_F(StorageWorkerTest, ManyWritersAreGroupedIntoFewerBatches) {
    constexpr int kJobs = 2000;
    std::atomic<int> done{0};
    std::promise<void> all;
    for (int i = 0; i < kJobs; ++i) {
        storage_->Post([i, &done, &all](StorageContext& ctx) -> Storage::Completion {
            ctx.Store().SetSetting("k" + std::to_string(i), "v");
            return [&done, &all] {
                if (++done == kJobs) all.set_value();
            };
        });
    }
    all.get_future().get();
    EXPECT_LT(storage_->BatchCount(), static_cast<uint64_t>(kJobs));
    EXPECT_EQ(storage_->Call([](StorageContext& ctx) {
        auto q = ctx.Db().Prepare("SELECT COUNT(*) FROM settings");
        q->Step();
        return q->Int(0);
    }),
              kJobs);
}

}  // namespace
}  // namespace narvo::server
