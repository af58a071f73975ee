/*
 * Stores ints and texts under text keys in one SQLite table and keeps working when the file can't.
 * The constructor tries the file, then a fresh file after moving the old one aside, then an
 * in-memory database. Open leaves four prepared statements behind, and the getters and setters
 * bind, step and reset these shared statements, so each call must leave its statement reset for
 * the next. Writes go through Run, whose outcome sets the flag that Save reports.
 */
#include "engine/base/kv_store.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sqlite3.h>
#include <sys/stat.h>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/base/private_file.h"

namespace engine {

// Owns the prepared statements. Finalizing a null statement is a no-op, so a set that was only
// partly prepared can be destroyed too.
struct KeyValueStore::Statements {
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;

    ~Statements() {
        for (auto* s : {get, set, del, delAll}) sqlite3_finalize(s);
    }
};

namespace {

bool Exists(const std::string& path) {
    // lstat doesn't follow links, so a dangling symlink counts as existing and its name as taken.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Runs a statement to completion and resets it; true on SQLITE_DONE.
bool RunDone(sqlite3_stmt* s) {
    // The result is taken before the reset, which makes the statement ready to bind again and ends
    // its hold on the database.
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

void BindKey(sqlite3_stmt* s, int index, std::string_view key) {
    // The length is passed because a string_view need not end in a null byte; SQLITE_TRANSIENT has
    // SQLite copy the key, so the caller's buffer may go away.
    sqlite3_bind_text(s, index, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) {
    if (Open(path_)) {
        persistent_ = true;
        return;
    }
    // A failed Open can leave a connection and some statements behind, so Close must run before
    // the file is renamed or another Open overwrites db_.
    Close();
    if (Exists(path_)) {
        MoveAside();
        if (Open(path_)) {
            persistent_ = true;
            return;
        }
        Close();
    }
    log::Error("Key-value store not usable, keeping values in memory: {}", path_);
    // persistent_ stays false from here on. If this fails as well, Close leaves st_ null, which
    // the accessors test before using a statement.
    if (!Open(":memory:")) {
        Close();
        log::Error("Key-value store could not start");
    }
}

KeyValueStore::~KeyValueStore() { Close(); }

KeyValueStore& KeyValueStore::Default() {
    static KeyValueStore store(platform::DataDir() + "/" + kDefaultFileName);
    return store;
}

bool KeyValueStore::Open(const std::string& file) {
    if (file != ":memory:" && !EnsurePrivateFile(file)) return false;
    int rc =
        sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return false;
    // Extended codes carry detail above the low byte, which is why the probe below masks its
    // result.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    // A file that is not a store fails here (SQLITE_NOTADB), a damaged one at the check (the
    // full one: keys out of order read the wrong values, and only it sees that).
    const char* setup =
        "PRAGMA secure_delete = ON;"
        "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // A file that reads but refuses every write (a header from a newer format, say) is no store
    // either.
    const char* probe =
        "BEGIN IMMEDIATE;"
        "INSERT INTO kv (key, value) VALUES (x'00', NULL) ON CONFLICT (key) DO NOTHING;"
        "ROLLBACK;";
    // The probe inserts a blob key, which can't equal the text keys that BindKey binds, and rolls
    // it back, so a working file keeps its contents.
    if (int rc = sqlite3_exec(db_, probe, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        // sqlite3_exec stops at the first error, so the script's own ROLLBACK may not have run and
        // the transaction could still be open. If BEGIN itself failed, this only returns an error
        // that is ignored.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // For example, SQLITE_READONLY_DIRECTORY is 1544, and 1544 & 0xff gives 8,
        // SQLITE_READONLY.
        const int code = rc & 0xff;  // a full disk or a busy file says nothing about the file
        if (code == SQLITE_READONLY || code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            return false;
    }
    {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK)
            return false;
        // A sound database yields a single row reading "ok"; otherwise the rows describe problems.
        // The text belongs to the statement, so it is compared before the finalize.
        bool ok =
            sqlite3_step(check) == SQLITE_ROW &&
            std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        if (!ok) return false;
    }
    // If any prepare below fails, Open returns false and the constructor calls Close, so after
    // construction a non-null st_ means all four statements are ready.
    st_ = std::make_unique<Statements>();
    auto prep = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) ==
               SQLITE_OK;
    };
    return prep("SELECT value FROM kv WHERE key = ?1", &st_->get) &&
           prep(
               "INSERT INTO kv (key, value) VALUES (?1, ?2) "
               "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
               &st_->set) &&
           prep("DELETE FROM kv WHERE key = ?1", &st_->del) && prep("DELETE FROM kv", &st_->delAll);
}

void KeyValueStore::Close() {
    // Statements go first: sqlite3_close_v2 keeps a connection alive while it still has
    // unfinalized ones.
    st_.reset();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Renames the file (and a journal left next to it) to "<path>.corrupt-<time>[-n]".
void KeyValueStore::MoveAside() {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string target = path_ + ".corrupt-" + stamp;
    // rename replaces an existing target, so names are tried until one is free:
    // ".corrupt-20270103-093828", then the same with "-1", "-2" and so on. The journal's name is
    // tested too because it moves along.
    for (int n = 1; Exists(target) || Exists(target + "-journal"); ++n)
        target = path_ + ".corrupt-" + stamp + "-" + std::to_string(n);
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
        log::Error("Key-value store file unreadable and not moved aside: {} ({})", path_,
                   std::strerror(errno));
        return;
    }
    // A journal left under the old name could be replayed into the fresh database that takes this
    // path.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        std::string from = path_ + side;
        if (Exists(from)) std::rename(from.c_str(), (target + side).c_str());
    }
    log::Warning("Key-value store file unreadable, moved aside to {}", target);
}

// Runs one write in its own transaction (SQLite's autocommit). A refused write is logged once
// per run of refusals.
bool KeyValueStore::Run(sqlite3_stmt* s) {
    if (RunDone(s)) {
        if (failing_) log::Info("Key-value store writes again: {}", path_);
        failing_ = false;
        return true;
    }
    if (!failing_)
        log::Error("Key-value store write failed, the file keeps its last saved state: {} ({})",
                   path_, sqlite3_errmsg(db_));
    failing_ = true;
    return false;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    if (!st_) return defaultValue;
    sqlite3_stmt* s = st_->get;
    BindKey(s, 1, key);
    int result = defaultValue;
    // The type is checked first because SQLite would otherwise convert, reading a text such as
    // "12" as 12.
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(s, 0);
        // Stored integers have 64 bits; one outside int, such as 3000000000, reads as the default
        // instead of being truncated.
        if (v >= INT_MIN && v <= INT_MAX) result = static_cast<int>(v);
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return result;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::string result(defaultValue);
    if (!st_) return result;
    sqlite3_stmt* s = st_->get;
    BindKey(s, 1, key);
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // The text is fetched before its size, the order SQLite advises, since fetching may
        // convert the value. Using the byte count keeps embedded null bytes.
        result.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return result;
}

bool KeyValueStore::HasKey(std::string_view key) const {
    if (!st_) return false;
    sqlite3_stmt* s = st_->get;
    BindKey(s, 1, key);
    // A row is enough, whatever the type of its value, so a key can exist while GetInt still
    // returns the default.
    bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return found;
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    if (!st_) return;
    BindKey(st_->set, 1, key);
    sqlite3_bind_int64(st_->set, 2, value);
    Run(st_->set);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    if (!st_) return;
    BindKey(st_->set, 1, key);
    sqlite3_bind_text(st_->set, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    Run(st_->set);
}

void KeyValueStore::DeleteKey(std::string_view key) {
    if (!st_) return;
    BindKey(st_->del, 1, key);
    // Deleting an absent key also completes normally, so it counts as a successful write and
    // clears failing_.
    Run(st_->del);
}

void KeyValueStore::DeleteAll() {
    if (st_) Run(st_->delAll);
}

bool KeyValueStore::Save() { return !failing_; }

}  // namespace engine
