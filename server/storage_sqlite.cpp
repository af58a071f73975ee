#include "server/storage_sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace narvo::server {

namespace {

StorageFault FaultOf(int code) {
    switch (code & 0xff) {
        case SQLITE_CONSTRAINT:
            return StorageFault::kConstraint;
        case SQLITE_FULL:
            return StorageFault::kFull;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StorageFault::kRetry;
        case SQLITE_CANTOPEN:
            return StorageFault::kUnavailable;
        default:
            return StorageFault::kOther;
    }
}

[[noreturn]] void Fail(sqlite3* db, int code, std::string_view context) {
    std::string what(context);
    what += ": ";
    what += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw DatabaseError(FaultOf(db ? sqlite3_extended_errcode(db) : code), what);
}

// The database holds password hashes and token digests: only its owner may read it. SQLite
// gives its journal and WAL files the database file's mode.
void CreatePrivate(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;  // the open below reports why
    (void)::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
}

void Replace(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
        int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        if (rc != SQLITE_OK) Fail(db_, rc, "prepare");
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    Statement& Bind(int index, int64_t value) override {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    Statement& Bind(int index, std::string_view text) override {
        Check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
        return *this;
    }
    Statement& BindBlob(int index, std::span<const uint8_t> bytes) override {
        // A zero-length blob, not NULL, for no bytes.
        static const uint8_t none = 0;
        Check(sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &none : bytes.data(), bytes.size(),
                                  SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindNull(int index) override {
        Check(sqlite3_bind_null(stmt_, index));
        return *this;
    }
    bool Step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, rc, "step");
    }
    int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const override {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!p) return {};
        return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    std::vector<uint8_t> Blob(int column) const override {
        auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
        int n = sqlite3_column_bytes(stmt_, column);
        if (!p || n <= 0) return {};
        return std::vector<uint8_t>(p, p + n);
    }
    bool IsNull(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }
    void Reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Folds the write-ahead log into the database on a thread and connection of its own, so a
// checkpoint never holds up the storage thread's commits. PASSIVE: it copies what no reader
// still needs and never waits for the writer; the log starts over once it has all been copied.
class Checkpointer {
public:
    explicit Checkpointer(const std::filesystem::path& file) : file_(file) {
        thread_ = std::thread([this] { Loop(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // After a commit that left `pages` pages in the log.
    void Committed(int pages) {
        if (pages < kPages) return;
        {
            std::lock_guard lock(mutex_);
            if (due_) return;
            due_ = true;
        }
        wake_.notify_one();
    }

private:
    static constexpr int kPages = 1000;  // SQLite's own threshold

    void Loop() {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
        if (db) sqlite3_busy_timeout(db, 100);
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || due_; });
                if (stopping_) break;
                due_ = false;
            }
            if (db)
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        sqlite3_close(db);
    }

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(const std::filesystem::path& file) {
        if (file != ":memory:" && !file.empty()) CreatePrivate(file);
        int rc = sqlite3_open_v2(file.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string what =
                std::string("open: ") + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError(FaultOf(rc), what);
        }
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
        // NORMAL in WAL mode: a committed transaction survives a killed process; only a power
        // cut may lose the last commits.
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
        if (file != ":memory:" && !file.empty()) {
            // The log is checkpointed off this connection's thread (in place of SQLite's own
            // checkpoint at the end of a commit).
            checkpointer_ = std::make_unique<Checkpointer>(file);
            sqlite3_wal_hook(
                db_,
                [](void* self, sqlite3*, const char*, int pages) {
                    static_cast<Checkpointer*>(self)->Committed(pages);
                    return SQLITE_OK;
                },
                checkpointer_.get());
        }
    }
    ~SqliteDatabase() override {
        cache_.clear();
        if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
        checkpointer_.reset();
        if (db_) sqlite3_close(db_);
    }

    Engine Kind() const override { return Engine::kSqlite; }

    void Exec(std::string_view sql) override {
        const std::string text(sql);
        char* err = nullptr;
        int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string what = std::string("exec: ") + (err ? err : sqlite3_errstr(rc));
            sqlite3_free(err);
            throw DatabaseError(FaultOf(sqlite3_extended_errcode(db_)), what);
        }
    }

    Query Prepare(std::string_view sql) override {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            it = cache_
                     .emplace(std::string(sql),
                              std::make_unique<SqliteStatement>(db_, WithRowLocks(sql, false)))
                     .first;
        }
        return Query(*it->second);
    }

    int64_t Changes() const override { return sqlite3_changes64(db_); }

    void Control(std::string_view sql) override { Prepare(sql)->Run(); }
    void Begin() override { Control("BEGIN IMMEDIATE"); }
    bool InTransaction() override { return !sqlite3_get_autocommit(db_); }

    std::string Dialect(std::string_view ddl) const override {
        std::string text(ddl);
        Replace(text, "{key}", "INTEGER PRIMARY KEY");
        Replace(text, "{serial}", "INTEGER PRIMARY KEY");
        Replace(text, "{blob}", "BLOB");
        Replace(text, "{empty_blob}", "x''");
        return text;
    }

    bool HasTable(std::string_view name) override {
        auto q = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        q->Bind(1, name);
        return q->Step();
    }
    bool HasColumn(std::string_view table, std::string_view column) override {
        auto q = Prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
        q->Bind(1, table).Bind(2, column);
        return q->Step();
    }

    void SecureDelete(bool on) override {
        Exec(on ? "PRAGMA secure_delete = ON" : "PRAGMA secure_delete = OFF");
    }
    void Checkpoint() override { Exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    sqlite3* db_ = nullptr;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, Hash, std::equal_to<>> cache_;
};

}  // namespace

std::filesystem::path SqliteFileIn(const std::filesystem::path& dataDir) {
    return dataDir / "narvo.sqlite3";
}

std::unique_ptr<Database> OpenSqliteDatabase(const std::filesystem::path& file) {
    return std::make_unique<SqliteDatabase>(file);
}

}  // namespace narvo::server
