#pragma once
// What the storage thread owns: the database connection, the typed tables and the game.
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/database.h"
#include "server/frames.h"
#include "server/game.h"
#include "server/player_store.h"
#include "server/storage_worker.h"

namespace narvo::server {

// The refusal when the disk (or the database's page limit) is full: nothing was written.
inline constexpr std::string_view kStorageFull =
    "penyimpanan server penuh, perubahan tidak disimpan. Coba lagi nanti.";

// True when `failure` is the database's report of a full disk.
bool IsStorageFull(const std::exception_ptr& failure);

class StorageContext {
public:
    // `location`: a PostgreSQL URL or the SQLite file (see OpenDatabase). The schema steps run
    // here, before any job.
    StorageContext(const std::string& location, GameSettings settings, uint64_t seed,
                   Game::Clock clock);

    Database& Db() { return *db_; }
    PlayerStore& Store() { return store_; }
    Game& GameRules() { return game_; }
    void OnJobFailed(std::exception_ptr failure);

    // Frames for another player's open connections (a raided player's fresh counters), sent
    // only once the job that queued them has committed; a failed job drops them.
    struct Push {
        int64_t playerId = 0;
        Frame frame;
    };
    void PushTo(int64_t playerId, Frame frame) { pushes_.push_back({playerId, std::move(frame)}); }
    std::vector<Push> TakePushes() { return std::exchange(pushes_, {}); }

private:
    std::vector<Push> pushes_;
    std::unique_ptr<Database> db_;
    PlayerStore store_;
    Game game_;
};

using Storage = StorageWorker<StorageContext>;

}  // namespace narvo::server
