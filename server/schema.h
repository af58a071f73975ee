#pragma once
// The database's tables, created and changed at start in numbered steps, each step once, in
// order, in its own transaction, its number recorded in the table schema_version. No request
// creates or alters a table, so a full disk never stops a read.
#include "server/database.h"

namespace narvo::server {

// The number of the newest step.
int SchemaVersion();
// Brings `db` to the newest step. A database from before the steps were numbered (no
// schema_version) starts at step 1, whose tables it may already hold.
void MigrateSchema(Database& db);
// The step `db` is at: 0 for a database without schema_version.
int StoredSchemaVersion(Database& db);

}  // namespace narvo::server
