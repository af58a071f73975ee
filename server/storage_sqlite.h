#pragma once
// The SQLite engine of the storage interface: the back end's one file in its data directory.
#include <filesystem>
#include <memory>

#include "server/database.h"

namespace narvo::server {

// The back end's one database file in its data directory.
std::filesystem::path SqliteFileIn(const std::filesystem::path& dataDir);

// Opens (or creates, mode 0600) the file, in WAL mode with foreign keys on.
std::unique_ptr<Database> OpenSqliteDatabase(const std::filesystem::path& file);

}  // namespace narvo::server
