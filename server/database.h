#pragma once
// The storage interface under every feature: one connection to the back end's database, either
// an SQLite file or a PostgreSQL server, reached only through prepared statements with bound
// parameters. One SQL text runs on both engines: parameters are numbered "?1", "?2" ..., and the
// few places where the engines' SQL truly differs (table column types, transaction start,
// catalogue questions) are answered here by the engine, never in a feature file.
// Every value reaches SQL through a bound parameter; no statement is built from input.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::server {

// What a failure means to the rules, whichever engine reported it.
enum class StorageFault {
    kOther,
    kConstraint,   // a key or check refused the row
    kFull,         // no room left: nothing was written
    kRetry,        // a serialization failure or deadlock: the whole job may run again
    kUnavailable,  // the database cannot be reached now
    kLockWait,     // a row stayed locked by another transaction past the statement's wait
};

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(StorageFault fault, const std::string& what)
        : std::runtime_error(what), fault_(fault) {}
    StorageFault Fault() const { return fault_; }
    bool IsConstraint() const { return fault_ == StorageFault::kConstraint; }
    bool IsFull() const { return fault_ == StorageFault::kFull; }
    bool IsRetry() const { return fault_ == StorageFault::kRetry; }
    bool IsUnavailable() const { return fault_ == StorageFault::kUnavailable; }

private:
    StorageFault fault_;
};

// A prepared statement. Parameters are numbered from 1; columns from 0.
class Statement {
public:
    virtual ~Statement() = default;

    virtual Statement& Bind(int index, int64_t value) = 0;
    virtual Statement& Bind(int index, std::string_view text) = 0;
    Statement& Bind(int index, int value) { return Bind(index, int64_t{value}); }
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const std::string& text) {
        return Bind(index, std::string_view(text));
    }
    virtual Statement& BindBlob(int index, std::span<const uint8_t> bytes) = 0;
    virtual Statement& BindNull(int index) = 0;

    // Runs one step: true when a row is ready, false when the statement is done.
    virtual bool Step() = 0;
    // Steps until done; for statements that return no rows.
    void Run() {
        while (Step()) {
        }
    }

    // A NULL reads as 0, "" or no bytes.
    virtual int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::vector<uint8_t> Blob(int column) const = 0;
    virtual bool IsNull(int column) const = 0;

    // Ready to run again, its parameters unbound.
    virtual void Reset() = 0;
};

// A cached statement in use: reset and unbound again when it goes out of scope.
class Query {
public:
    explicit Query(Statement& statement) : statement_(&statement) {}
    ~Query() { statement_->Reset(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Statement* operator->() { return statement_; }
    Statement& operator*() { return *statement_; }

private:
    Statement* statement_;
};

enum class Engine { kSqlite, kPostgres };

class Database {
public:
    virtual ~Database() = default;
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    virtual Engine Kind() const = 0;

    // Runs fixed SQL without parameters, possibly several statements (schema, transaction
    // control).
    virtual void Exec(std::string_view sql) = 0;
    // A prepared statement for this SQL text, prepared once per connection. A SELECT that reads
    // rows the job then writes ends with a marker, for back ends sharing one database:
    //   {row lock}       the rows stay locked until the commit (PostgreSQL FOR UPDATE; SQLite
    //                    writes one transaction at a time and needs none)
    //   {row lock skip}  the same, passing over rows another transaction holds (SKIP LOCKED)
    //   {row lock wait}  the same, waiting a moment (kRowLockWaitMs) for a row another
    //                    transaction holds; still held then, the statement answers no row and
    //                    the job goes on
    virtual Query Prepare(std::string_view sql) = 0;
    // True where the row lock markers lock (PostgreSQL).
    virtual bool HasRowLocks() const { return false; }
    // Rows changed by the last statement.
    virtual int64_t Changes() const = 0;

    // Transaction control, the same text on both engines ("SAVEPOINT job", "RELEASE job",
    // "ROLLBACK TO job", "COMMIT", "ROLLBACK"), run the engine's fastest way.
    virtual void Control(std::string_view sql) = 0;
    // Starts a write transaction (on SQLite it takes the write lock at once).
    virtual void Begin() = 0;
    void Commit() { Control("COMMIT"); }
    void Rollback() { Control("ROLLBACK"); }
    virtual bool InTransaction() = 0;
    // The running job holds a row that jobs of other connections want too (another player's,
    // a pool every player shares): its transaction is committed as soon as the job is done
    // rather than held to the end of the batch. Only where other connections write the same
    // database (PostgreSQL); SQLite writes one transaction at a time anyway.
    virtual void CommitAfterJob() {}
    // The worker's question after each job: true once after CommitAfterJob.
    virtual bool TakeCommitAfterJob() { return false; }
    // Commits without waiting for the disk: the rows are free for other connections at once.
    // The next Commit on this connection waits for the disk for both (the database's log is
    // written in order); until that one succeeds, nothing of this one may be announced.
    virtual void CommitUnflushed() { Commit(); }

    // Table text in the one portable form, with the column types that differ between the
    // engines named by markers:
    //   {key}         a whole-number primary key the rows give themselves
    //   {serial}      a whole-number primary key the database numbers
    //   {blob}        a column of bytes
    //   {empty_blob}  the literal of no bytes
    // Other whole numbers are BIGINT (SQLite reads it as INTEGER).
    virtual std::string Dialect(std::string_view ddl) const = 0;
    void ExecSchema(std::string_view ddl) { Exec(Dialect(ddl)); }
    virtual bool HasTable(std::string_view name) = 0;
    virtual bool HasColumn(std::string_view table, std::string_view column) = 0;

    // Schema steps: while on, pages freed are overwritten rather than left in the file.
    virtual void SecureDelete(bool) {}
    // Keeps a second back end from running schema steps at the same time (until the end of
    // the transaction).
    virtual void LockSchema() {}
    // After schema steps: folds the write-ahead log into the database and empties it.
    virtual void Checkpoint() {}

    // Before a batch: a lost connection is made again (with a back-off between attempts);
    // throws a kUnavailable DatabaseError while it cannot be.
    virtual void EnsureOpen() {}
};

// How long a `{row lock wait}` statement waits: below the database's deadlock check (100 ms in
// the servers scripts/pg-test-server starts, 1 s by default), so that such a wait never becomes
// a deadlock.
inline constexpr int kRowLockWaitMs = 50;

// True for a PostgreSQL connection URL ("postgresql://" or "postgres://").
bool IsDatabaseUrl(std::string_view location);

// `sql` with its row lock markers (see Database::Prepare) written out, or dropped.
std::string WithRowLocks(std::string_view sql, bool locks);
// The URL with its password replaced by "***", for log lines.
std::string MaskDatabaseUrl(std::string_view url);
// Opens a PostgreSQL URL, or else the SQLite file at `location` (created when missing).
std::unique_ptr<Database> OpenDatabase(const std::string& location);

}  // namespace narvo::server
