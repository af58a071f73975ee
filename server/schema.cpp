#include "server/schema.h"

#include "server/feature.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

namespace narvo::server {

namespace {

// The players' own tables first (every other table refers to them), then each feature's, in the
// order of the feature list.
const std::vector<SchemaSteps>& AllSteps() {
    static const std::vector<SchemaSteps> all = [] {
        std::vector<SchemaSteps> out{PlayerStoreSchema()};
        for (const Feature* feature : Features())
            if (feature->schema) out.push_back(feature->schema());
        return out;
    }();
    return all;
}

}  // namespace

int SchemaVersion() {
    int newest = 0;
    for (const auto& steps : AllSteps())
        for (const auto& step : steps) newest = std::max(newest, step.version);
    return newest;
}

int StoredSchemaVersion(Database& db) {
    if (!db.HasTable("schema_version")) return 0;
    auto q = db.Prepare("SELECT max(version) FROM schema_version");
    return q->Step() ? static_cast<int>(q->Int(0)) : 0;
}

void MigrateSchema(Database& db) {
    db.Begin();
    try {
        db.LockSchema();
        db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
        db.Commit();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        throw;
    }
    const int stored = StoredSchemaVersion(db);
    if (stored > SchemaVersion()) {
        throw std::runtime_error("the database is of a newer server (schema " +
                                 std::to_string(stored) + ")");
    }
    bool ran = false;
    for (int version = stored + 1; version <= SchemaVersion(); ++version) {
        // Pages freed by a step (old clear rows) are overwritten, not left in the file.
        db.SecureDelete(true);
        db.Begin();
        bool done = false;
        try {
            db.LockSchema();
            // Another back end on the same database may have run it meanwhile.
            if (StoredSchemaVersion(db) < version) {
                for (const auto& steps : AllSteps())
                    for (const auto& step : steps)
                        if (step.version == version) step.run(db);
                auto q = db.Prepare("INSERT INTO schema_version (version) VALUES (?1)");
                q->Bind(1, int64_t{version});
                q->Run();
                done = true;
            }
            db.Commit();
        } catch (...) {
            // A failed statement may have ended the transaction already.
            if (db.InTransaction()) db.Rollback();
            db.SecureDelete(false);
            throw;
        }
        db.SecureDelete(false);
        if (done) spdlog::info("database schema step {} done", version);
        ran = ran || done;
    }
    // The write-ahead log still holds the pages the steps replaced: fold it into the database
    // and empty it.
    if (ran) db.Checkpoint();
}

}  // namespace narvo::server
