#include "server/schema.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <string>
#include <vector>

#include "server/claim_codes.h"

namespace narvo::server {

namespace {

// Step 1: every table as it stood before the steps were numbered. IF NOT EXISTS, since such a
// database already holds some or all of them.
constexpr const char* kBaseTables = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id            INTEGER PRIMARY KEY,
  username      TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  token_digest  TEXT NOT NULL DEFAULT '',
  coin          INTEGER NOT NULL,
  energy        INTEGER NOT NULL,
  max_energy    INTEGER NOT NULL,
  shield        INTEGER NOT NULL,
  video_count   INTEGER NOT NULL,
  hammer        INTEGER NOT NULL,
  activity_poin INTEGER NOT NULL,
  recharge_at   INTEGER NOT NULL,
  spin_count    INTEGER NOT NULL DEFAULT 0,
  bajak_count   INTEGER NOT NULL DEFAULT 0,
  nickname      TEXT NOT NULL DEFAULT '',
  phone         TEXT NOT NULL DEFAULT '',
  fcm_token     TEXT NOT NULL DEFAULT '',
  created_at    INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS avatars (
  player_id  INTEGER PRIMARY KEY REFERENCES players(id),
  jpeg       BLOB NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS notifications (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id      INTEGER NOT NULL REFERENCES players(id),
  icon_name      TEXT NOT NULL,
  content        TEXT NOT NULL,
  other_username TEXT NOT NULL,
  created_at     INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS notifications_by_player ON notifications(player_id, id);
CREATE TABLE IF NOT EXISTS reports (
  id              INTEGER PRIMARY KEY,
  reporter_id     INTEGER NOT NULL REFERENCES players(id),
  target_username TEXT NOT NULL,
  reason          TEXT NOT NULL,
  created_at      INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS pending_rewards (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id  INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  item_name  TEXT NOT NULL,
  amount     INTEGER NOT NULL,
  detail     TEXT NOT NULL,
  granted_at INTEGER NOT NULL,
  claimed_at INTEGER
);
CREATE INDEX IF NOT EXISTS pending_rewards_open ON pending_rewards (player_id, claimed_at, id);
CREATE TABLE IF NOT EXISTS pending_reward_players (
  player_id  INTEGER PRIMARY KEY REFERENCES players(id) ON DELETE CASCADE,
  login_day  INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS onetime_rewards (
  player_id  INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  name       TEXT NOT NULL,
  claimed_at INTEGER NOT NULL,
  PRIMARY KEY (player_id, name)
);
CREATE TABLE IF NOT EXISTS video_days (
  player_id INTEGER PRIMARY KEY REFERENCES players(id) ON DELETE CASCADE,
  day       INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS magic_cash_pool (
  id     INTEGER PRIMARY KEY CHECK (id = 1),
  amount INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS magic_cash_prizes (
  id          INTEGER PRIMARY KEY,
  player_id   INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  amount      INTEGER NOT NULL,
  sealed_code BLOB NOT NULL,
  won_at      INTEGER NOT NULL,
  seen        INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS magic_cash_prizes_player ON magic_cash_prizes (player_id, id);
CREATE TABLE IF NOT EXISTS magic_pot_openings (
  id        INTEGER PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  item_name TEXT NOT NULL,
  amount    INTEGER NOT NULL,
  opened_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS mission_days (
  player_id INTEGER PRIMARY KEY REFERENCES players(id) ON DELETE CASCADE,
  day       INTEGER NOT NULL,
  spin      INTEGER NOT NULL DEFAULT 0,
  bajak     INTEGER NOT NULL DEFAULT 0,
  claimed   INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS vip_members (
  player_id  INTEGER PRIMARY KEY REFERENCES players(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS iap_purchases (
  purchase_token TEXT PRIMARY KEY NOT NULL,
  player_id      INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  product_id     TEXT NOT NULL,
  order_id       TEXT NOT NULL,
  credited_at    INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS champ_periods (
  id          INTEGER PRIMARY KEY,
  start_at    INTEGER NOT NULL,
  end_at      INTEGER NOT NULL,
  winner_hero INTEGER
);
CREATE TABLE IF NOT EXISTS champ_bets (
  period_id INTEGER NOT NULL REFERENCES champ_periods(id),
  player_id INTEGER NOT NULL REFERENCES players(id),
  hero_id   INTEGER NOT NULL,
  amount    INTEGER NOT NULL,
  PRIMARY KEY (period_id, player_id, hero_id)
);
CREATE TABLE IF NOT EXISTS champ_rewards (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  period_id INTEGER NOT NULL REFERENCES champ_periods(id),
  player_id INTEGER NOT NULL REFERENCES players(id),
  quantity  INTEGER NOT NULL,
  claimed   INTEGER NOT NULL DEFAULT 0,
  UNIQUE (period_id, player_id)
);
CREATE INDEX IF NOT EXISTS champ_rewards_period ON champ_rewards(period_id);
CREATE TABLE IF NOT EXISTS event_awards (
  event_index INTEGER NOT NULL,
  player_id   INTEGER NOT NULL REFERENCES players(id),
  rank        INTEGER NOT NULL,
  sealed_code BLOB NOT NULL,
  detail      TEXT NOT NULL,
  PRIMARY KEY (event_index, player_id)
);
)sql";

bool HasTable(Database& db, const char* name) {
    auto q = db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    q->Bind(1, std::string_view(name));
    return q->Step();
}

bool HasColumn(Database& db, const char* table, const char* column) {
    auto q = db.Prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    q->Bind(1, std::string_view(table)).Bind(2, std::string_view(column));
    return q->Step();
}

// Step 2: prize event codes of databases from before they were sealed, kept in the clear in
// event_prizes: each one sealed into event_awards (players keep the code they were given),
// then the old table dropped (secure_delete is on while steps run).
void SealEventPrizes(Database& db) {
    if (!HasTable(db, "event_prizes")) return;
    std::vector<std::tuple<int64_t, int64_t, int64_t, std::string, std::string>> rows;
    {
        auto q = db.Prepare("SELECT event_index, player_id, rank, code, detail FROM event_prizes");
        while (q->Step())
            rows.emplace_back(q->Int(0), q->Int(1), q->Int(2), q->Text(3), q->Text(4));
    }
    for (auto& [index, playerId, rank, code, detail] : rows) {
        auto q = db.Prepare(
            "INSERT OR IGNORE INTO event_awards (event_index, player_id, rank, sealed_code, "
            "detail) VALUES (?1, ?2, ?3, ?4, ?5)");
        q->Bind(1, index).Bind(2, playerId).Bind(3, rank).BindBlob(4, SealClaimCode(code));
        q->Bind(5, detail);
        q->Run();
        sodium_memzero(code.data(), code.size());
    }
    db.Exec("DROP TABLE event_prizes");
    spdlog::info("event prize codes moved to sealed storage");
}

// Step 3: purchase tokens and order ids are kept only as keyed digests (enough to refuse a
// token twice), and push tokens sealed (they are for sending to). Rows from before are turned
// over; the old columns and their pages are overwritten.
void HideStoreSecrets(Database& db) {
    if (HasColumn(db, "iap_purchases", "purchase_token")) {
        db.Exec(R"sql(
CREATE TABLE iap_purchases_digested (
  purchase_digest BLOB PRIMARY KEY NOT NULL,
  player_id       INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  product_id      TEXT NOT NULL,
  order_digest    BLOB NOT NULL,
  credited_at     INTEGER NOT NULL
))sql");
        std::vector<std::tuple<std::string, int64_t, std::string, std::string, int64_t>> rows;
        {
            auto q = db.Prepare(
                "SELECT purchase_token, player_id, product_id, order_id, credited_at FROM "
                "iap_purchases");
            while (q->Step())
                rows.emplace_back(q->Text(0), q->Int(1), q->Text(2), q->Text(3), q->Int(4));
        }
        for (auto& [token, playerId, product, order, at] : rows) {
            auto q = db.Prepare(
                "INSERT OR IGNORE INTO iap_purchases_digested (purchase_digest, player_id, "
                "product_id, order_digest, credited_at) VALUES (?1, ?2, ?3, ?4, ?5)");
            q->BindBlob(1, SecretDigest(kPurchaseTokenDigest, token)).Bind(2, playerId);
            q->Bind(3, product).BindBlob(4, SecretDigest(kOrderIdDigest, order)).Bind(5, at);
            q->Run();
            sodium_memzero(token.data(), token.size());
            sodium_memzero(order.data(), order.size());
        }
        db.Exec("DROP TABLE iap_purchases");
        db.Exec("ALTER TABLE iap_purchases_digested RENAME TO iap_purchases");
        if (!rows.empty()) spdlog::info("{} purchase records kept as digests now", rows.size());
    }
    db.Exec("CREATE INDEX IF NOT EXISTS iap_purchases_player ON iap_purchases (player_id)");
    if (HasColumn(db, "players", "fcm_token")) {
        db.Exec("ALTER TABLE players ADD COLUMN push_token BLOB NOT NULL DEFAULT x''");
        std::vector<std::pair<int64_t, std::string>> rows;
        {
            auto q = db.Prepare("SELECT id, fcm_token FROM players WHERE fcm_token <> ''");
            while (q->Step()) rows.emplace_back(q->Int(0), q->Text(1));
        }
        for (auto& [id, token] : rows) {
            auto q = db.Prepare("UPDATE players SET push_token = ?2 WHERE id = ?1");
            q->Bind(1, id).BindBlob(2, SealSecret(token));
            q->Run();
            sodium_memzero(token.data(), token.size());
        }
        db.Exec("UPDATE players SET fcm_token = ''");
        db.Exec("ALTER TABLE players DROP COLUMN fcm_token");
        if (!rows.empty()) spdlog::info("{} push tokens sealed", rows.size());
    }
}

struct Step {
    int version;
    std::function<void(Database&)> run;
};

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps{
        {1, [](Database& db) { db.Exec(kBaseTables); }},
        {2, SealEventPrizes},
        {3, HideStoreSecrets},
    };
    return steps;
}

}  // namespace

int SchemaVersion() { return Steps().back().version; }

int StoredSchemaVersion(Database& db) {
    if (!HasTable(db, "schema_version")) return 0;
    auto q = db.Prepare("SELECT max(version) FROM schema_version");
    return q->Step() ? static_cast<int>(q->Int(0)) : 0;
}

void MigrateSchema(Database& db) {
    db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY)");
    const int stored = StoredSchemaVersion(db);
    if (stored > SchemaVersion()) {
        throw std::runtime_error("the database is of a newer server (schema " +
                                 std::to_string(stored) + ")");
    }
    bool ran = false;
    for (const Step& step : Steps()) {
        if (step.version <= stored) continue;
        // Pages freed by a step (old clear rows) are overwritten, not left in the file.
        db.Exec("PRAGMA secure_delete = ON");
        db.Exec("BEGIN IMMEDIATE");
        try {
            step.run(db);
            auto q = db.Prepare("INSERT INTO schema_version (version) VALUES (?1)");
            q->Bind(1, int64_t{step.version});
            q->Run();
            db.Exec("COMMIT");
        } catch (...) {
            // A failed statement may have ended the transaction already.
            if (!sqlite3_get_autocommit(db.Handle())) db.Exec("ROLLBACK");
            db.Exec("PRAGMA secure_delete = OFF");
            throw;
        }
        db.Exec("PRAGMA secure_delete = OFF");
        spdlog::info("database schema step {} done", step.version);
        ran = true;
    }
    // The write-ahead log still holds the pages the steps replaced: fold it into the database
    // and empty it.
    if (ran) db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace narvo::server
