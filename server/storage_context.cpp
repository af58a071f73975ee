/*
 * Opens the database, builds the player store and the game on that one connection, and runs the
 * schema steps before the constructor returns. Also sorts failures: a full disk is told from the
 * rest, and a failed job loses its pushes.
 */
#include "server/storage_context.h"

#include <spdlog/spdlog.h>

#include "server/schema.h"

namespace narvo::server {

StorageContext::StorageContext(const std::string& location, GameSettings settings, uint64_t seed,
                               Game::Clock clock)
    : db_(OpenDatabase(location)), store_(*db_), game_(store_, settings, seed, std::move(clock)) {
    MigrateSchema(*db_);
}

bool IsStorageFull(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& e) {
        return e.IsFull();
    } catch (...) {
        return false;
    }
}

void StorageContext::OnJobFailed(std::exception_ptr failure) {
    // Cleared first, whatever the failure, so that TakePushes() hands out none of this job's.
    pushes_.clear();
    try {
        std::rethrow_exception(failure);
    } catch (const PlayerMissing&) {
        spdlog::warn("storage job for a missing player dropped");
    } catch (const std::exception& e) {
        spdlog::error("storage job failed: {}", e.what());
    } catch (...) {
        spdlog::error("storage job failed");
    }
}

}  // namespace narvo::server
