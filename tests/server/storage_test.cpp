// The storage interface on the engine the suite runs on (the SQLite file, or PostgreSQL when
// NARVO_TEST_POSTGRES is set): one SQL text with numbered parameters, typed reads, error kinds,
// the retry of a job that lost a serialization race, and a lost connection made again.
#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <filesystem>
#include <random>

#include "server/schema.h"
#include "server/storage_context.h"
#include "server/storage_postgres.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

TEST(StorageText, NumberedParametersBecomeTheServersFormOutsideQuotedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ?1, ?2", "SELECT $1, $2"},
        {"WHERE id = ?12 AND x = ?1", "WHERE id = $12 AND x = $1"},
        {"SELECT '?1', \"?2\" FROM t WHERE a = ?3", "SELECT '?1', \"?2\" FROM t WHERE a = $3"},
        {"SELECT 'it''s ?1' || ?1", "SELECT 'it''s ?1' || $1"},
        {"SELECT ? FROM t", "SELECT ? FROM t"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(PostgresParameters(sql), want) << sql;
}

TEST(StorageText, PasswordsInADatabaseUrlAreMasked) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://narvo:s3cret@db.example/narvo", "postgresql://narvo:***@db.example/narvo"},
        {"postgres://u:p%40ss@h:5432/d?sslmode=require",
         "postgres://u:***@h:5432/d?sslmode=require"},
        {"postgresql://narvo@h/d", "postgresql://narvo@h/d"},
        {"postgresql:///d?host=/run/pg&user=u&password=hush",
         "postgresql:///d?host=/run/pg&user=u&password=***"},
        {"postgresql:///d?password=hush&user=u", "postgresql:///d?password=***&user=u"},
        {"postgresql://h/d?apassword=x", "postgresql://h/d?apassword=x"},
    };
    for (const auto& [url, want] : cases) EXPECT_EQ(MaskDatabaseUrl(url), want) << url;
    EXPECT_TRUE(IsDatabaseUrl("postgresql://h/d"));
    EXPECT_TRUE(IsDatabaseUrl("postgres://h/d"));
    EXPECT_FALSE(IsDatabaseUrl("server-data/narvo.sqlite3"));
}

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-storage-interface-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        location_ = TestDatabase(dir_);
        StartStorage();
    }
    void TearDown() override {
        storage_.reset();
        std::filesystem::remove_all(dir_);
    }
    void StartStorage() {
        storage_ = std::make_unique<Storage>([this] {
            return std::make_unique<StorageContext>(location_, GameSettings{}, 1,
                                                    [] { return int64_t{1'700'000'000}; });
        });
    }
    std::filesystem::path dir_;
    std::string location_;
    std::unique_ptr<Storage> storage_;
};

TEST_F(StorageTest, TypedValuesComeBackAsTheyWentIn) {
    const std::vector<uint8_t> bytes{0, 1, 0x7f, 0x80, 0xff, '\\', 'x', 0};
    storage_->Call([&](StorageContext& ctx) {
        Database& db = ctx.Db();
        auto id = ctx.Store().Insert("pemain", "hash", "", ctx.GameRules().StartCounters(), 1);
        ASSERT_TRUE(id);
        // Parameters out of order and used twice; a text that looks like one is left alone.
        auto q = db.Prepare(
            "INSERT INTO notifications (player_id, icon_name, content, other_username, "
            "created_at) VALUES (?2, ?1, ?1 || '?1', ?3, ?4) RETURNING id");
        q->Bind(1, "ikon").Bind(2, *id).Bind(3, "").Bind(4, int64_t{-9'000'000'000'000});
        ASSERT_TRUE(q->Step());
        const int64_t first = q->Int(0);
        EXPECT_GT(first, 0);
        EXPECT_FALSE(q->Step());
        auto read = db.Prepare(
            "SELECT icon_name, content, other_username, created_at FROM notifications WHERE id "
            "= ?1");
        read->Bind(1, first);
        ASSERT_TRUE(read->Step());
        EXPECT_EQ(read->Text(0), "ikon");
        EXPECT_EQ(read->Text(1), "ikon?1");
        EXPECT_EQ(read->Text(2), "");
        EXPECT_EQ(read->Int(3), -9'000'000'000'000);
        ctx.Store().SaveAvatar(*id, bytes, 5);
        EXPECT_EQ(ctx.Store().FindAvatar(*id), bytes);
        ctx.Store().SaveAvatar(*id, {}, 6);
        EXPECT_EQ(ctx.Store().FindAvatar(*id), std::vector<uint8_t>{});
        auto none = db.Prepare("SELECT MAX(created_at) FROM notifications WHERE player_id = ?1");
        none->Bind(1, *id + 1000);
        ASSERT_TRUE(none->Step());
        EXPECT_TRUE(none->IsNull(0));
        EXPECT_EQ(none->Int(0), 0);
        EXPECT_EQ(none->Text(0), "");
    });
}

TEST_F(StorageTest, AKeyRefusedIsAConstraintFailureAndOnlyThatJobIsUndone) {
    storage_->Call([](StorageContext& ctx) { ctx.Store().SetSetting("kunci", "1"); });
    EXPECT_THROW(
        {
            try {
                storage_->Call([](StorageContext& ctx) {
                    ctx.Store().SetSetting("lain", "dibatalkan");
                    auto q = ctx.Db().Prepare("INSERT INTO settings (key, value) VALUES (?1, ?2)");
                    q->Bind(1, "kunci").Bind(2, "2");
                    q->Run();
                });
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(e.IsConstraint()) << e.what();
                EXPECT_EQ(e.Fault(), StorageFault::kConstraint);
                throw;
            }
        },
        DatabaseError);
    auto kept = storage_->Call([](StorageContext& ctx) {
        return std::make_pair(ctx.Store().Setting("kunci"), ctx.Store().Setting("lain"));
    });
    EXPECT_EQ(kept.first, "1");
    EXPECT_EQ(kept.second, std::nullopt);
}

TEST_F(StorageTest, AJobThatLostASerializationRaceRunsAgainWhole) {
    std::atomic<int> runs{0};
    auto value = storage_->Call([&](StorageContext& ctx) {
        const int run = ++runs;
        const std::string before = ctx.Store().Setting("hitung").value_or("0");
        ctx.Store().SetSetting("hitung", std::to_string(std::stoi(before) + 1));
        if (run < 3) throw DatabaseError(StorageFault::kRetry, "could not serialize access");
        return ctx.Store().Setting("hitung").value_or("");
    });
    EXPECT_EQ(runs.load(), 3);
    // Each failed run was rolled back: the count went up once.
    EXPECT_EQ(value, "1");
    // One that never gets through fails in the end, with nothing left behind.
    runs = 0;
    EXPECT_THROW(storage_->Call([&](StorageContext& ctx) {
        ++runs;
        ctx.Store().SetSetting("tidak", "pernah");
        throw DatabaseError(StorageFault::kRetry, "deadlock detected");
    }),
                 DatabaseError);
    EXPECT_GT(runs.load(), 1);
    EXPECT_EQ(storage_->Call([](StorageContext& ctx) { return ctx.Store().Setting("tidak"); }),
              std::nullopt);
}

// A raid target in every other player's transaction: the wait for one is short, a row still
// held then is passed over, and the job goes on and commits; a row free again is taken.
TEST_F(StorageTest, ARowLockWaitGivesUpAfterAMomentAndTheJobGoesOn) {
    if (!OnPostgres()) GTEST_SKIP() << "row locks of a PostgreSQL server";
    const int64_t target = storage_->Call([](StorageContext& ctx) {
        ctx.Store().Insert("penyerang", "hash", "", ctx.GameRules().StartCounters(), 1);
        return *ctx.Store().Insert("sasaran", "hash", "", ctx.GameRules().StartCounters(), 1);
    });
    // Another back end's transaction holds the target's row.
    auto other = OpenDatabase(location_);
    other->Begin();
    {
        auto q = other->Prepare("SELECT coin FROM players WHERE id = ?1 {row lock}");
        q->Bind(1, target);
        ASSERT_TRUE(q->Step());
    }
    const auto started = std::chrono::steady_clock::now();
    auto found = storage_->Call([&](StorageContext& ctx) {
        auto player = ctx.Store().FindRaidTarget(target - 1, 1);
        ctx.Store().SetSetting("sesudah", "ada");
        return player ? player->id : int64_t{0};
    });
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(found, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(kRowLockWaitMs));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(storage_->Call([](StorageContext& ctx) { return ctx.Store().Setting("sesudah"); }),
              "ada");
    other->Commit();
    EXPECT_EQ(storage_->Call([&](StorageContext& ctx) {
        auto player = ctx.Store().FindRaidTarget(target - 1, 1);
        return player ? player->id : int64_t{0};
    }),
              target);
}

TEST_F(StorageTest, ALostConnectionFailsItsJobsCleanlyAndIsMadeAgain) {
    if (!OnPostgres()) GTEST_SKIP() << "a connection to a PostgreSQL server";
    storage_->Call([](StorageContext& ctx) { ctx.Store().SetSetting("sebelum", "ada"); });
    const int64_t pid = storage_->Call([](StorageContext& ctx) {
        auto q = ctx.Db().Prepare("SELECT pg_backend_pid()");
        q->Step();
        return q->Int(0);
    });
    // The server ends the back end's connection, as a restart of the server would.
    {
        const std::string url = TestDatabase(dir_);
        auto admin = OpenDatabase(url);
        auto q = admin->Prepare("SELECT pg_terminate_backend(CAST(?1 AS INTEGER))");
        q->Bind(1, pid);
        q->Run();
    }
    bool unavailable = false;
    try {
        storage_->Call([](StorageContext& ctx) { ctx.Store().SetSetting("selama", "x"); });
    } catch (const DatabaseError& e) {
        unavailable = e.IsUnavailable();
    }
    EXPECT_TRUE(unavailable);
    // The next job finds the connection made again, and what was committed before.
    auto seen = storage_->Call([](StorageContext& ctx) {
        ctx.Store().SetSetting("sesudah", "ada");
        return ctx.Store().Setting("sebelum");
    });
    EXPECT_EQ(seen, "ada");
    EXPECT_EQ(storage_->Call([](StorageContext& ctx) { return ctx.Store().Setting("sesudah"); }),
              "ada");
}

TEST_F(StorageTest, SchemaStepsRunOnceAndAreRecorded) {
    auto versions = [&] {
        return storage_->Call([](StorageContext& ctx) {
            std::vector<int64_t> out;
            auto q = ctx.Db().Prepare("SELECT version FROM schema_version ORDER BY version");
            while (q->Step()) out.push_back(q->Int(0));
            return out;
        });
    };
    std::vector<int64_t> all;
    for (int v = 1; v <= SchemaVersion(); ++v) all.push_back(v);
    EXPECT_EQ(versions(), all);
    storage_.reset();
    StartStorage();
    EXPECT_EQ(versions(), all);
}

}  // namespace
}  // namespace narvo::server
