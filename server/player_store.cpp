#include "server/player_store.h"

#include <sodium.h>
#include <spdlog/spdlog.h>
#include "server/claim_codes.h"
#include "server/schema.h"

namespace narvo::server {

namespace {
// The order is a contract with ReadPlayer, which reads by position. A new column goes at the end
// here and gets the next index there.
constexpr const char* kPlayerColumns =
    "id, username, coin, energy, max_energy, shield, video_count, hammer, activity_poin, "
    "recharge_at, "
    "spin_count, bajak_count";

// Needs a statement whose Step has just returned a row. Result columns count from 0, unlike the
// bound parameters, which count from 1.
Player ReadPlayer(Statement& st) {
    Player p;
    p.id = st.Int(0);
    p.username = st.Text(1);
    p.counters.coin = st.Int(2);
    p.counters.energy = st.Int(3);
    p.counters.maxEnergy = st.Int(4);
    p.counters.shield = st.Int(5);
    p.counters.videoCount = st.Int(6);
    p.counters.hammer = st.Int(7);
    p.counters.activityPoin = st.Int(8);
    p.counters.rechargeAt = st.Int(9);
    p.spinCount = st.Int(10);
    p.bajakCount = st.Int(11);
    return p;
}

// `where` is pasted in as SQL text, so it must be a fixed clause; values go in through Bind.
std::string SelectPlayer(const char* where) {
    return std::string("SELECT ") + kPlayerColumns + " FROM players " + where;
}
}  // namespace

std::optional<int64_t> PlayerStore::Insert(std::string_view username, std::string_view passwordHash,
                                           std::string_view tokenDigest, const Counters& c,
                                           int64_t now) {
    auto q = db_.Prepare(
        "INSERT INTO players (username, password_hash, token_digest, coin, energy, max_energy, "
        "shield, "
        "video_count, hammer, activity_poin, recharge_at, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) ON CONFLICT(username) DO "
        "NOTHING RETURNING id");
    q->Bind(1, username).Bind(2, passwordHash).Bind(3, tokenDigest);
    q->Bind(4, c.coin)
        .Bind(5, c.energy)
        .Bind(6, c.maxEnergy)
        .Bind(7, c.shield)
        .Bind(8, c.videoCount);
    q->Bind(9, c.hammer).Bind(10, c.activityPoin).Bind(11, c.rechargeAt).Bind(12, now);
    if (!q->Step()) return std::nullopt;
    return q->Int(0);
}

// The hash and digest travel only in Credentials; Player does not carry them. The unique username
// means one Step is enough.
std::optional<Credentials> PlayerStore::FindCredentials(std::string_view username) {
    auto q = db_.Prepare("SELECT id, password_hash, token_digest FROM players WHERE username = ?1");
    q->Bind(1, username);
    if (!q->Step()) return std::nullopt;
    return Credentials{q->Int(0), q->Text(1), q->Text(2)};
}

// A player has a single digest column, so storing a new digest replaces the previous one.
void PlayerStore::SetTokenDigest(int64_t id, std::string_view digest) {
    auto q = db_.Prepare("UPDATE players SET token_digest = ?2 WHERE id = ?1");
    q->Bind(1, id).Bind(2, digest);
    q->Run();
}

std::optional<Player> PlayerStore::Find(int64_t id) {
    // Its counters are written back in the same job: locked against the other back ends.
    static const std::string sql = SelectPlayer("WHERE id = ?1 {row lock}");
    auto q = db_.Prepare(sql);
    q->Bind(1, id);
    if (!q->Step()) return std::nullopt;
    return ReadPlayer(*q);
}

std::optional<Player> PlayerStore::FindByName(std::string_view username) {
    static const std::string sql = SelectPlayer("WHERE username = ?1");
    auto q = db_.Prepare(sql);
    q->Bind(1, username);
    if (!q->Step()) return std::nullopt;
    return ReadPlayer(*q);
}

// Writes absolute values, not differences. If coin is read as 100 and another writer makes it 150,
// saving the old copy with 90 loses that change, so reading, changing and saving belong in one
// transaction. The username is not written.
void PlayerStore::SaveCounters(const Player& p) {
    auto q = db_.Prepare(
        "UPDATE players SET coin = ?2, energy = ?3, max_energy = ?4, shield = ?5, video_count = "
        "?6, "
        "hammer = ?7, activity_poin = ?8, recharge_at = ?9, spin_count = ?10, bajak_count = ?11 "
        "WHERE id = ?1");
    const Counters& c = p.counters;
    q->Bind(1, p.id).Bind(2, c.coin).Bind(3, c.energy).Bind(4, c.maxEnergy).Bind(5, c.shield);
    q->Bind(6, c.videoCount).Bind(7, c.hammer).Bind(8, c.activityPoin).Bind(9, c.rechargeAt);
    q->Bind(10, p.spinCount).Bind(11, p.bajakCount);
    q->Run();
}

std::optional<Player> PlayerStore::FindRaidTarget(int64_t excludeId, int64_t fromId) {
    static const std::string atOrAfter = SelectPlayer(
        "WHERE id >= ?1 AND id <> ?2 AND coin > 0 ORDER BY id LIMIT 1 {row lock skip}");
    static const std::string fromStart =
        SelectPlayer("WHERE id <> ?1 AND coin > 0 ORDER BY id LIMIT 1 {row lock skip}");
    // When every other player is in a transaction (few players, all playing), a moment's wait
    // for one of them rather than no raid at all.
    static const std::string waitAtOrAfter = SelectPlayer(
        "WHERE id >= ?1 AND id <> ?2 AND coin > 0 ORDER BY id LIMIT 1 {row lock wait}");
    static const std::string waitFromStart =
        SelectPlayer("WHERE id <> ?1 AND coin > 0 ORDER BY id LIMIT 1 {row lock wait}");
    // Another player's row, which their own back end waits for: held only to the end of this
    // job, whose transaction is committed then.
    for (const std::string* from : {&atOrAfter, &waitAtOrAfter}) {
        {
            auto q = db_.Prepare(*from);
            q->Bind(1, fromId).Bind(2, excludeId);
            if (q->Step()) {
                db_.CommitAfterJob();
                return ReadPlayer(*q);
            }
        }
        auto q = db_.Prepare(from == &atOrAfter ? fromStart : waitFromStart);
        q->Bind(1, excludeId);
        if (q->Step()) {
            db_.CommitAfterJob();
            return ReadPlayer(*q);
        }
        // Without row locks (one writer at a time) nothing was passed over.
        if (!db_.HasRowLocks()) break;
    }
    return std::nullopt;
}

// MAX over an empty table is NULL, which COALESCE turns into 0. An aggregate without GROUP BY
// gives one row even then, so the Step result is not tested. The result is the highest id and need
// not equal the number of players.
int64_t PlayerStore::MaxPlayerId() {
    auto q = db_.Prepare("SELECT COALESCE(MAX(id), 0) FROM players");
    q->Step();
    return q->Int(0);
}

int64_t PlayerStore::PlayerCount() {
    auto q = db_.Prepare("SELECT COUNT(*) FROM players");
    q->Step();
    return q->Int(0);
}

std::optional<Profile> PlayerStore::FindProfile(int64_t id) {
    auto q = db_.Prepare("SELECT username, nickname, phone FROM players WHERE id = ?1");
    q->Bind(1, id);
    if (!q->Step()) return std::nullopt;
    return Profile{q->Text(0), q->Text(1), q->Text(2)};
}

// Both fields are overwritten, so a caller changing one must pass the current value of the other.
void PlayerStore::SaveProfile(int64_t id, std::string_view nickname, std::string_view phone) {
    auto q = db_.Prepare("UPDATE players SET nickname = ?2, phone = ?3 WHERE id = ?1");
    q->Bind(1, id).Bind(2, nickname).Bind(3, phone);
    q->Run();
}

void PlayerStore::SaveFcmToken(int64_t id, std::string_view token) {
    auto q = db_.Prepare("UPDATE players SET push_token = ?2 WHERE id = ?1");
    q->Bind(1, id).BindBlob(2, token.empty() ? std::vector<uint8_t>{} : SealSecret(token));
    q->Run();
}

std::string PlayerStore::PushToken(int64_t id) {
    auto q = db_.Prepare("SELECT push_token FROM players WHERE id = ?1");
    q->Bind(1, id);
    if (!q->Step()) return {};
    return UnsealSecret(q->Blob(0));
}

void PlayerStore::AddNotification(int64_t playerId, std::string_view iconName,
                                  std::string_view content, std::string_view otherUsername,
                                  int64_t now) {
    auto q = db_.Prepare(
        "INSERT INTO notifications (player_id, icon_name, content, other_username, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    q->Bind(1, playerId).Bind(2, iconName).Bind(3, content).Bind(4, otherUsername).Bind(5, now);
    q->Run();
}

// Sorting by id instead of created_at keeps the order definite for notifications made in the same
// second. A player without any gets an empty vector.
std::vector<Notification> PlayerStore::LatestNotifications(int64_t playerId, int limit) {
    auto q = db_.Prepare(
        "SELECT id, icon_name, content, other_username FROM notifications WHERE player_id = ?1 "
        "ORDER BY id DESC LIMIT ?2");
    q->Bind(1, playerId).Bind(2, limit);
    std::vector<Notification> out;
    while (q->Step()) out.push_back({q->Int(0), q->Text(1), q->Text(2), q->Text(3)});
    return out;
}

// player_id is the primary key, so a second upload replaces the picture and its time in the same
// row.
void PlayerStore::SaveAvatar(int64_t playerId, std::span<const uint8_t> jpeg, int64_t now) {
    auto q = db_.Prepare(
        "INSERT INTO avatars (player_id, jpeg, updated_at) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(player_id) DO UPDATE SET jpeg = excluded.jpeg, updated_at = "
        "excluded.updated_at");
    q->Bind(1, playerId).BindBlob(2, jpeg).Bind(3, now);
    q->Run();
}

// Nullopt means that no avatar row exists for this player.
std::optional<std::vector<uint8_t>> PlayerStore::FindAvatar(int64_t playerId) {
    auto q = db_.Prepare("SELECT jpeg FROM avatars WHERE player_id = ?1");
    q->Bind(1, playerId);
    if (!q->Step()) return std::nullopt;
    return q->Blob(0);
}

// The target is kept as the given text, with no foreign key, so this insert does not check that
// such a player exists. Repeated reports each add a row.
void PlayerStore::AddReport(int64_t reporterId, std::string_view targetUsername,
                            std::string_view reason, int64_t now) {
    auto q = db_.Prepare(
        "INSERT INTO reports (reporter_id, target_username, reason, created_at) VALUES (?1, ?2, "
        "?3, ?4)");
    q->Bind(1, reporterId).Bind(2, targetUsername).Bind(3, reason).Bind(4, now);
    q->Run();
}

int64_t PlayerStore::ReportCount() {
    auto q = db_.Prepare("SELECT COUNT(*) FROM reports");
    q->Step();
    return q->Int(0);
}

std::optional<std::string> PlayerStore::Setting(std::string_view key) {
    auto q = db_.Prepare("SELECT value FROM settings WHERE key = ?1");
    q->Bind(1, key);
    if (!q->Step()) return std::nullopt;
    return q->Text(0);
}

// Overwrites a stored value, unlike SetSettingDefault.
void PlayerStore::SetSetting(std::string_view key, std::string_view value) {
    auto q = db_.Prepare(
        "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
        "excluded.value");
    q->Bind(1, key).Bind(2, value);
    q->Run();
}

// Fills in a value only where the key has none. After SetSetting stores "1.2.0", calling this with
// "1.0.0" leaves "1.2.0", so it can be repeated without undoing an explicit choice.
void PlayerStore::SetSettingDefault(std::string_view key, std::string_view value) {
    auto q = db_.Prepare(
        "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO NOTHING");
    q->Bind(1, key).Bind(2, value);
    q->Run();
}

SchemaSteps PlayerStoreSchema() {
    // Step 1: the tables as they stood before the steps were numbered. IF NOT EXISTS, since
    // such a database already holds some or all of them.
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id            {serial},
  username      TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  token_digest  TEXT NOT NULL DEFAULT '',
  coin          BIGINT NOT NULL,
  energy        BIGINT NOT NULL,
  max_energy    BIGINT NOT NULL,
  shield        BIGINT NOT NULL,
  video_count   BIGINT NOT NULL,
  hammer        BIGINT NOT NULL,
  activity_poin BIGINT NOT NULL,
  recharge_at   BIGINT NOT NULL,
  spin_count    BIGINT NOT NULL DEFAULT 0,
  bajak_count   BIGINT NOT NULL DEFAULT 0,
  nickname      TEXT NOT NULL DEFAULT '',
  phone         TEXT NOT NULL DEFAULT '',
  fcm_token     TEXT NOT NULL DEFAULT '',
  created_at    BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS avatars (
  player_id  {key} REFERENCES players(id),
  jpeg       {blob} NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS notifications (
  id             {serial},
  player_id      BIGINT NOT NULL REFERENCES players(id),
  icon_name      TEXT NOT NULL,
  content        TEXT NOT NULL,
  other_username TEXT NOT NULL,
  created_at     BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS notifications_by_player ON notifications(player_id, id);
CREATE TABLE IF NOT EXISTS reports (
  id              {serial},
  reporter_id     BIGINT NOT NULL REFERENCES players(id),
  target_username TEXT NOT NULL,
  reason          TEXT NOT NULL,
  created_at      BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";
    return {
        {1, [](Database& db) { db.ExecSchema(kTables); }},
        // Step 3: push tokens sealed (they are for sending to); the clear column and its pages
        // are overwritten.
        {3,
         [](Database& db) {
             if (!db.HasColumn("players", "fcm_token")) return;
             db.ExecSchema(
                 "ALTER TABLE players ADD COLUMN push_token {blob} NOT NULL DEFAULT "
                 "{empty_blob}");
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
         }},
    };
}

}  // namespace narvo::server
