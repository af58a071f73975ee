// A full disk (the database's page limit reached): REST and WebSocket commands are refused in
// Indonesian, nothing that was refused is stored, and the server goes on serving.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <random>

#include "server/commands.h"
#include "server/profile.h"
#include "server/rest_api.h"
#include "server/schema.h"
#include "tests/server/test_database.h"

namespace narvo::server {
namespace {

class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The room is the SQLite file's page limit; a PostgreSQL server's disk is its own.
        if (OnPostgres()) GTEST_SKIP() << "a full SQLite file";
        dir_ = std::filesystem::temp_directory_path() /
               ("narvo-full-disk-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        file_ = TestDatabase(dir_);
        storage_ = std::make_unique<Storage>([this] {
            return std::make_unique<StorageContext>(file_, GameSettings{}, 1,
                                                    [] { return int64_t{1'700'000'000}; });
        });
        rest_ = std::make_unique<RestApi>(*storage_, hasher_);
    }
    void TearDown() override {
        rest_.reset();
        storage_.reset();
        std::filesystem::remove_all(dir_);
    }

    RestResponse Register(const std::string& name) {
        RestRequest req;
        req.method = "POST";
        req.path = "/account/register";
        req.peer = "127.0.0.1";
        req.body = nlohmann::json{{"username", name}, {"password", "rahasia1"}}.dump();
        try {
            return rest_->Handle(req);
        } catch (...) {
            return RestApi::FailureResponse(std::current_exception());
        }
    }

    // As the WebSocket session runs a command: the frames of the committed job, or those of
    // its failure.
    std::vector<Frame> Run(const std::string& name, Command command) {
        auto promise = std::make_shared<std::promise<std::vector<Frame>>>();
        auto id = storage_->Call(
            [&](StorageContext& ctx) { return ctx.Store().FindCredentials(name)->id; });
        Connection c{id, name, "http://127.0.0.1/avatars/"};
        storage_->Post(
            [promise, c, command](StorageContext& ctx) -> Storage::Completion {
                auto frames = std::make_shared<std::vector<Frame>>(RunCommand(ctx, c, command));
                return [promise, frames] { promise->set_value(*frames); };
            },
            [this, promise] { promise->set_value(FailureFrames(storage_->CurrentFailure())); });
        return promise->get_future().get();
    }

    void LimitPages(const std::string& pages) {
        storage_->Call([&](StorageContext& ctx) {
            ctx.Db().Exec(("PRAGMA max_page_count = " + pages).c_str());
        });
    }
    void LimitToCurrentSize() {
        auto pages = storage_->Call([](StorageContext& ctx) {
            auto q = ctx.Db().Prepare("PRAGMA page_count");
            q->Step();
            return q->Int(0);
        });
        LimitPages(std::to_string(pages));
    }

    std::filesystem::path dir_;
    std::string file_;
    PasswordHasher hasher_{true};
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<RestApi> rest_;
};

TEST_F(FullDiskTest, RefusesWhatItCannotStoreAndGoesOnServing) {
    std::vector<std::string> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back("player" + std::to_string(i));
        ASSERT_EQ(Register(players.back()).status, 200u);
    }
    LimitToCurrentSize();

    // Registrations fill the last pages, then are refused with a JSON error; the refused name
    // is not stored.
    std::string refusedName;
    for (int i = 0; i < 400 && refusedName.empty(); ++i) {
        std::string name = "filler" + std::to_string(i);
        auto r = Register(name);
        auto body = nlohmann::json::parse(r.body);
        if (r.status == 200 && body["success"] == true) {
            players.push_back(name);
            continue;
        }
        EXPECT_EQ(r.status, 507u);
        EXPECT_EQ(body["success"], false);
        EXPECT_EQ(body["message"], std::string(kStorageFull));
        refusedName = name;
    }
    ASSERT_FALSE(refusedName.empty()) << "the page limit was never reached";
    EXPECT_FALSE(storage_->Call(
        [&](StorageContext& ctx) { return ctx.Store().FindCredentials(refusedName).has_value(); }));

    // A profile that makes its row grow finds no room: the answer is the refusal, and the old
    // profile stays.
    const Frame refusal = GlobalSimpleNotifFrame(kStorageFull);
    std::string refusedPlayer;
    Command submit{"submit-profile",
                   {{"nickname", std::string(30, 'N')}, {"phone", "081234567890123"}}};
    for (const auto& name : players) {
        auto frames = Run(name, submit);
        // Stored: the profile and the saved message; refused: the refusal alone.
        ASSERT_EQ(frames.size(), frames[0] == refusal ? 1u : 2u);
        if (frames[0] == refusal) {
            refusedPlayer = name;
            break;
        }
    }
    ASSERT_FALSE(refusedPlayer.empty()) << "no profile ran out of room";
    auto id = storage_->Call(
        [&](StorageContext& ctx) { return ctx.Store().FindCredentials(refusedPlayer)->id; });
    EXPECT_EQ(
        storage_->Call([&](StorageContext& ctx) { return ctx.Store().FindProfile(id)->nickname; }),
        "");

    // Reading goes on; once there is room again, the same command is stored.
    auto data = Run(refusedPlayer, Command{"fetch-notif", nlohmann::json::object()});
    ASSERT_EQ(data.size(), 1u);
    EXPECT_NE(data[0], refusal);
    LimitPages("1000000");
    auto again = Run(refusedPlayer, submit);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(again[0], refusal);
    EXPECT_EQ(again[1], GlobalSimpleNotifFrame(kProfileSaved));
    EXPECT_EQ(
        storage_->Call([&](StorageContext& ctx) { return ctx.Store().FindProfile(id)->nickname; }),
        std::string(30, 'N'));
    EXPECT_EQ(Register(refusedName).status, 200u);
}

// A fresh database on a full disk: every table exists from the start, so the reads of every
// feature answer as usual instead of failing to create their table.
TEST_F(FullDiskTest, ReadsOfAFreshDatabaseNeedNoRoom) {
    ASSERT_EQ(Register("reader").status, 200u);
    LimitToCurrentSize();
    const Frame refusal = GlobalSimpleNotifFrame(kStorageFull);
    for (const char* cid :
         {"fetch-mission", "fetch-magic-cash", "fetch-hadiahku", "fetch-onetime-reward",
          "fetch-vip-membership", "fetch-shop-data", "fetch-notif", "fetch-profile"}) {
        auto frames = Run("reader", Command{cid, nlohmann::json::object()});
        ASSERT_FALSE(frames.empty()) << cid;
        EXPECT_NE(frames[0], refusal) << cid;
    }
    // The schema steps are recorded once each, the newest last.
    auto versions = storage_->Call([](StorageContext& ctx) {
        std::vector<int64_t> out;
        auto q = ctx.Db().Prepare("SELECT version FROM schema_version ORDER BY version");
        while (q->Step()) out.push_back(q->Int(0));
        return out;
    });
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions.back(), SchemaVersion());
    EXPECT_EQ(versions.size(), size_t(SchemaVersion()));
}

}  // namespace
}  // namespace narvo::server
