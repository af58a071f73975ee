#pragma once
// The PostgreSQL engine of the storage interface, through libpq.
#include <memory>
#include <string>

#include "server/database.h"

namespace narvo::server {

// Connects to `url` ("postgresql://user:password@host/db?..."); throws a kUnavailable
// DatabaseError when the server cannot be reached. Its error texts never hold the password.
std::unique_ptr<Database> OpenPostgresDatabase(const std::string& url);

// "?N" parameters as "$N", outside quoted text: the form the PostgreSQL server takes.
std::string PostgresParameters(std::string_view sql);

}  // namespace narvo::server
