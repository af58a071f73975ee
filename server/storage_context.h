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

// A frame owed to a player once the job that caused it is committed: `kind` names what the
// player's process re-reads and sends (server/push_router.h).
struct PlayerPush {
    int64_t player = 0;
    std::string kind;
};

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
    // A push for after the commit (a failed job drops its own); the job's runner takes them
    // with TakePushes().
    void PushAfterCommit(int64_t player, std::string kind) {
        pushes_.push_back({player, std::move(kind)});
    }
    std::vector<PlayerPush> TakePushes() { return std::exchange(pushes_, {}); }

private:
    std::unique_ptr<Database> db_;
    PlayerStore store_;
    Game game_;
    std::vector<PlayerPush> pushes_;
};

using Storage = StoragePool<StorageContext>;

}  // namespace narvo::server
