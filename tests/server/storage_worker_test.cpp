// The storage worker's promises: a failing job is rolled back alone, and completions run only
// once their batch is committed (a second connection already sees the change). With several
// workers, a player's jobs keep their order, and a job holding a row that others want is
// committed before the rest of its batch runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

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
        // An empty completion is allowed when nothing has to happen after the commit.
        return {};
    });
    storage_->Post(
        [](StorageContext& ctx) -> Storage::Completion {
            ctx.Store().SetSetting("dropped", "1");
            // Thrown after the write, so the test shows that a change already made by this job is
            // undone while its neighbours' changes stay.
            throw std::runtime_error("job fails");
        },
        [&failures] { failures += 1; });
    storage_->Post([&last](StorageContext& ctx) -> Storage::Completion {
        ctx.Store().SetSetting("kept-after", "1");
        return [&last] { last.set_value(); };
    });
    // The last job's completion serves as the signal that all three jobs are through; checking the
    // failure count earlier could read 0.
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
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    EXPECT_THROW(storage_->Call([](StorageContext&) -> int { throw std::runtime_error("no"); }),
                 std::runtime_error);
    // Also shows that the worker still answers after a call that threw.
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
                // The atomic increment gives each completion a different number, so exactly one of
                // them sees 2000 and sets the promise; setting it twice would throw.
                if (++done == kJobs) all.set_value();
            };
        });
    }
    all.get_future().get();
    // Fewer batches than jobs means that at least one batch held several jobs. The exact number
    // depends on timing, so no tighter bound is tested.
    EXPECT_LT(storage_->BatchCount(), static_cast<uint64_t>(kJobs));
    // The keys k0 to k1999 are all different, so a count of 2000 shows that grouping lost no
    // write.
    EXPECT_EQ(storage_->Call([](StorageContext& ctx) {
        auto q = ctx.Db().Prepare("SELECT COUNT(*) FROM settings");
        q->Step();
        return q->Int(0);
    }),
              kJobs);
}

// Read-then-write jobs of several players, all posted at once to four workers: each player's
// jobs run and are answered in the order they were posted, and none loses another's write.
TEST_F(StorageWorkerTest, APlayersJobsKeepTheirOrderOnSeveralWorkers) {
    if (!OnPostgres()) GTEST_SKIP() << "an SQLite file has one storage connection";
    storage_.reset();
    storage_ = std::make_unique<Storage>(
        [this] {
            return std::make_unique<StorageContext>(file_, GameSettings{}, 1,
                                                    [] { return int64_t{0}; });
        },
        4);
    ASSERT_EQ(storage_->Size(), 4u);
    constexpr int kPlayers = 7;  // not a multiple of the workers: taking turns would scatter them
    constexpr int kJobs = 150;
    std::mutex mutex;
    std::map<int64_t, std::vector<int64_t>> answered;
    std::atomic<int> done{0};
    std::promise<void> all;
    for (int i = 0; i < kJobs; ++i) {
        for (int64_t player = 1; player <= kPlayers; ++player) {
            storage_->Post(player, [&, player](StorageContext& ctx) -> Storage::Completion {
                const std::string key = "count-" + std::to_string(player);
                const auto before = ctx.Store().Setting(key);
                const int64_t next = before ? std::stoll(*before) + 1 : 1;
                ctx.Store().SetSetting(key, std::to_string(next));
                return [&, player, next] {
                    {
                        std::lock_guard lock(mutex);
                        answered[player].push_back(next);
                    }
                    if (++done == kPlayers * kJobs) all.set_value();
                };
            });
        }
    }
    all.get_future().get();
    std::vector<int64_t> inOrder(kJobs);
    for (int i = 0; i < kJobs; ++i) inOrder[i] = i + 1;
    for (int64_t player = 1; player <= kPlayers; ++player) {
        EXPECT_EQ(answered[player], inOrder) << "player " << player;
        EXPECT_EQ(storage_->Call(player,
                                 [player](StorageContext& ctx) {
                                     return ctx.Store().Setting("count-" + std::to_string(player));
                                 }),
                  std::to_string(kJobs));
    }
}

// A job that takes a row other connections want commits at once: the next job of the same
// batch already sees it from a second connection. (SQLite writes one transaction at a time
// and has nothing to hand over early.)
TEST_F(StorageWorkerTest, AJobHoldingASharedRowIsCommittedBeforeTheRestOfItsBatch) {
    if (!OnPostgres()) GTEST_SKIP() << "one writer at a time on SQLite";
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    // Holds the worker, so that the next jobs queue up and run as one batch.
    storage_->Post([opened](StorageContext&) -> Storage::Completion {
        opened.wait();
        return {};
    });
    storage_->Post([](StorageContext& ctx) -> Storage::Completion {
        ctx.Store().SetSetting("shared", "taken");
        ctx.Db().CommitAfterJob();
        return {};
    });
    auto seenEarly = std::make_shared<std::promise<std::pair<bool, bool>>>();
    storage_->Post([this, seenEarly](StorageContext& ctx) -> Storage::Completion {
        ctx.Store().SetSetting("later", "1");
        auto reader = OpenDatabase(file_);
        auto visible = [&](const char* key) {
            auto q = reader->Prepare("SELECT COUNT(*) FROM settings WHERE key = ?1");
            q->Bind(1, key);
            q->Step();
            return q->Int(0) == 1;
        };
        const std::pair<bool, bool> seen{visible("shared"), visible("later")};
        return [seenEarly, seen] { seenEarly->set_value(seen); };
    });
    gate.set_value();
    const auto [shared, later] = seenEarly->get_future().get();
    EXPECT_TRUE(shared);
    EXPECT_FALSE(later);
    EXPECT_EQ(storage_->EarlyCommitCount(), 1u);
}

// The early commit does not wait for the disk, so its job is announced only with the batch's
// own commit: when the batch then fails (its connection ends), the early job is not announced
// as done, though what it wrote is kept.
TEST_F(StorageWorkerTest, AnEarlyCommitIsAnnouncedOnlyWithItsBatchsCommit) {
    if (!OnPostgres()) GTEST_SKIP() << "a connection to a PostgreSQL server";
    const int64_t pid = storage_->Call([](StorageContext& ctx) {
        auto q = ctx.Db().Prepare("SELECT pg_backend_pid()");
        q->Step();
        return q->Int(0);
    });
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    storage_->Post([opened](StorageContext&) -> Storage::Completion {
        opened.wait();
        return {};
    });
    auto early = std::make_shared<std::promise<bool>>();
    storage_->Post(
        [early](StorageContext& ctx) -> Storage::Completion {
            ctx.Store().SetSetting("awal", "ada");
            ctx.Db().CommitAfterJob();
            return [early] { early->set_value(true); };
        },
        [early] { early->set_value(false); });
    storage_->Post(
        [this, pid](StorageContext& ctx) -> Storage::Completion {
            // The server ends this connection, as a restart would.
            auto admin = OpenDatabase(file_);
            auto q = admin->Prepare("SELECT pg_terminate_backend(CAST(?1 AS INTEGER))");
            q->Bind(1, pid);
            q->Run();
            ctx.Store().SetSetting("akhir", "x");
            return {};
        },
        [] {});
    gate.set_value();
    EXPECT_FALSE(early->get_future().get());
    // Made again, the connection finds the early job's row: it was committed, only not
    // announced.
    std::optional<std::string> kept;
    for (int attempt = 0; attempt < 50 && !kept; ++attempt) {
        try {
            kept = storage_->Call([](StorageContext& ctx) { return ctx.Store().Setting("awal"); });
        } catch (const DatabaseError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_EQ(kept, "ada");
}

}  // namespace
}  // namespace narvo::server
