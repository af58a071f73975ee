/*
 * Runs the server's SQL on PostgreSQL through libpq, behind the Database, Statement and
 * NotificationLink interfaces. Prepare translates a statement once and caches it; its first Step
 * sends it and holds the whole result, which later steps walk. Transaction control is queued in
 * the database object and sent ahead of the next Exec or Execute, so the server sees it in the
 * order of the calls. A failed storage command ends in Check, which turns the SQLSTATE into a
 * StorageFault and throws; EnsureOpen later restores a lost connection. Notifications use a second
 * connection of their own.
 */
#include "server/storage_postgres.h"

#include <libpq-fe.h>
#include <poll.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace narvo::server {

namespace {

// Type numbers of the PostgreSQL catalogue a parameter is sent as.
constexpr Oid kInt8 = 20;
constexpr Oid kBytea = 17;

// A dead connection outranks any state code. The codes are SQLSTATEs: class 23 is a constraint,
// 40001 and 40P01 a serialization failure and a deadlock, 55P03 a lock not had in time, 53100 and
// 53200 a full disk and memory run out, 54000 a program limit, class 08 and 57P01 to 57P03 a lost,
// stopping or starting server.
StorageFault FaultOf(const char* state, bool connectionBad) {
    if (connectionBad) return StorageFault::kUnavailable;
    if (!state) return StorageFault::kOther;
    std::string_view s(state);
    if (s.substr(0, 2) == "23") return StorageFault::kConstraint;
    if (s == "40001" || s == "40P01") return StorageFault::kRetry;
    if (s == "55P03") return StorageFault::kLockWait;
    if (s == "53100" || s == "53200" || s == "54000") return StorageFault::kFull;
    if (s.substr(0, 2) == "08" || s == "57P01" || s == "57P02" || s == "57P03")
        return StorageFault::kUnavailable;
    return StorageFault::kOther;
}

std::string Trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Goes on after the inserted text, so a replacement that holds the pattern itself is not replaced
// again.
void Replace(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

class PostgresDatabase;

class PostgresStatement final : public Statement {
public:
    PostgresStatement(PostgresDatabase& db, std::string name, std::string sql, bool waitBriefly)
        : db_(db), name_(std::move(name)), sql_(std::move(sql)), waitBriefly_(waitBriefly) {}
    ~PostgresStatement() override { Clear(); }

    Statement& Bind(int index, int64_t value) override {
        Slot& s = At(index);
        s = {std::to_string(value), kInt8, 0, false};
        return *this;
    }
    // Type 0 leaves the type to the server, which infers it from where the parameter stands.
    Statement& Bind(int index, std::string_view text) override {
        Slot& s = At(index);
        s = {std::string(text), 0, 0, false};
        return *this;
    }
    Statement& BindBlob(int index, std::span<const uint8_t> bytes) override {
        Slot& s = At(index);
        s = {std::string(bytes.begin(), bytes.end()), kBytea, 1, false};
        return *this;
    }
    Statement& BindNull(int index) override {
        Slot& s = At(index);
        s = {std::string(), 0, 0, true};
        return *this;
    }

    bool Step() override;
    void Execute();

    int64_t Int(int column) const override {
        if (!Ready(column)) return 0;
        return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10);
    }
    std::string Text(int column) const override {
        if (!Ready(column)) return {};
        return std::string(PQgetvalue(result_, row_, column),
                           static_cast<size_t>(PQgetlength(result_, row_, column)));
    }
    std::vector<uint8_t> Blob(int column) const override {
        if (!Ready(column)) return {};
        // Text results show bytes as "\x" and two hex digits each.
        const char* p = PQgetvalue(result_, row_, column);
        const size_t n = static_cast<size_t>(PQgetlength(result_, row_, column));
        std::vector<uint8_t> out;
        // Anything but hex output reads as empty; Session() sets bytea_output so that this holds.
        // For \x0aff, n is 6 and the loop yields 10 and 255.
        if (n < 2 || p[0] != '\\' || p[1] != 'x') return out;
        out.reserve((n - 2) / 2);
        for (size_t i = 2; i + 1 < n; i += 2) {
            int hi = Hex(p[i]), lo = Hex(p[i + 1]);
            if (hi < 0 || lo < 0) return {};
            out.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        return out;
    }
    bool IsNull(int column) const override {
        return !result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, column);
    }
    // Forgets the result and the parameters but not prepared_: the server still has the statement,
    // so the next run skips the preparation.
    void Reset() override {
        Clear();
        slots_.clear();
    }

private:
    struct Slot {
        std::string value;
        Oid type = 0;
        int format = 0;
        bool null = true;
    };
    Slot& At(int index) {
        // Parameters count from 1. Binding only ?3 makes three slots, the first two null until
        // bound.
        if (index < 1 || index > 999) throw DatabaseError(StorageFault::kOther, "bind: index");
        if (slots_.size() < static_cast<size_t>(index)) slots_.resize(static_cast<size_t>(index));
        return slots_[static_cast<size_t>(index) - 1];
    }
    // False before the first Step (row_ is -1), past the last row, and for a null, so the readers
    // answer 0 or empty there.
    bool Ready(int column) const {
        return result_ && row_ >= 0 && row_ < rows_ && column >= 0 && column < PQnfields(result_) &&
               !PQgetisnull(result_, row_, column);
    }
    void Clear() {
        if (result_) PQclear(result_);
        result_ = nullptr;
        rows_ = 0;
        row_ = -1;
        executed_ = false;
    }

    PostgresDatabase& db_;
    std::string name_;
    std::string sql_;
    bool prepared_ = false;
    std::vector<Slot> slots_;
    PGresult* result_ = nullptr;
    int rows_ = 0;
    int row_ = -1;
    bool executed_ = false;
    bool waitBriefly_ = false;  // {row lock wait}
};

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(std::string url) : url_(std::move(url)) {
        conn_ = PQconnectdb(url_.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = conn_ ? Trimmed(PQerrorMessage(conn_)) : "out of memory";
            if (conn_) PQfinish(conn_);
            conn_ = nullptr;
            throw DatabaseError(StorageFault::kUnavailable,
                                "connect to " + MaskDatabaseUrl(url_) + ": " + why);
        }
        Session();
    }
    ~PostgresDatabase() override {
        cache_.clear();
        if (conn_) PQfinish(conn_);
    }

    Engine Kind() const override { return Engine::kPostgres; }
    bool HasRowLocks() const override { return true; }

    // The queued control commands go in the same string: after Begin(), LockSchema() sends BEGIN
    // and the lock's SELECT together. The queue is emptied before sending, so a failure does not
    // send them again. The result, and so the change count, is the last command's.
    void Exec(std::string_view sql) override {
        std::string text;
        for (const auto& control : controls_) text += control + "; ";
        controls_.clear();
        text += sql;
        PGresult* r = PQexec(conn_, text.c_str());
        Check(r, "exec");
        changes_ = std::strtoll(PQcmdTuples(r), nullptr, 10);
        PQclear(r);
    }

    // The key is the SQL as the caller wrote it, before the placeholders are translated. The same
    // text gives the same statement object, so one use of it must be over before the next begins.
    Query Prepare(std::string_view sql) override {
        auto it = cache_.find(std::string(sql));
        if (it == cache_.end()) {
            std::string name = "s" + std::to_string(++statements_);
            it = cache_
                     .emplace(
                         std::string(sql),
                         std::make_unique<PostgresStatement>(
                             *this, std::move(name), PostgresParameters(WithRowLocks(sql, true)),
                             sql.find("{row lock wait}") != std::string_view::npos))
                     .first;
        }
        return Query(*it->second);
    }

    int64_t Changes() const override { return changes_; }

    // Transaction control travels with what follows it: the start, a job's savepoint and its
    // release go in one round trip with the next statement (or the commit) rather than one
    // round trip each.
    void Control(std::string_view sql) override {
        if (sql == "COMMIT") {
            // After a commit that did not wait for the disk, this one must write a log record
            // of its own to wait for (a transaction that wrote nothing writes none): a
            // transaction number gives it one.
            if (std::exchange(unflushed_, false))
                controls_.emplace_back("SELECT pg_current_xact_id()");
            Exec(sql);
            return;
        }
        if (sql == "ROLLBACK") {
            // The whole transaction ends: what was held back no longer matters.
            controls_.clear();
            Exec(sql);
            return;
        }
        controls_.emplace_back(sql);
    }
    void Begin() override { Control("BEGIN"); }
    void CommitAfterJob() override { commitAfterJob_ = true; }
    // SET LOCAL ends with this transaction, so later commits wait for the disk again. The flag is
    // set only once the commit went through, and the next plain COMMIT clears it.
    void CommitUnflushed() override {
        controls_.emplace_back("SET LOCAL synchronous_commit = off");
        Exec("COMMIT");
        unflushed_ = true;
    }
    bool TakeCommitAfterJob() override { return std::exchange(commitAfterJob_, false); }
    std::vector<std::string> TakeControls() { return std::exchange(controls_, {}); }
    // A queued BEGIN counts although the server has not seen it, so a caller that fails before its
    // first statement still rolls back and empties the queue. With nothing queued, a broken
    // connection reports no transaction.
    bool InTransaction() override {
        if (!controls_.empty()) return true;
        return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE &&
               PQtransactionStatus(conn_) != PQTRANS_UNKNOWN;
    }

    // Sends the held-back control commands, the statement's preparation when it is new, and
    // the statement, in one pipeline; the statement's result, or throws the first failure.
    PGresult* Pipelined(const std::vector<std::string>& controls, const std::string& name,
                        const std::string* prepare, bool& prepared, int n, const Oid* types,
                        const char* const* values, const int* lengths, const int* formats) {
        // Once a send fails, `sent` stays false and the rest is skipped; nothing is thrown until
        // the attempt to bring the connection out of pipeline mode is over.
        bool sent = PQenterPipelineMode(conn_) == 1;
        for (const auto& control : controls) {
            sent = sent && PQsendQueryParams(conn_, control.c_str(), 0, nullptr, nullptr, nullptr,
                                             nullptr, 0) == 1;
        }
        if (prepare) sent = sent && PQsendPrepare(conn_, name.c_str(), prepare->c_str(), n, types);
        sent =
            sent && PQsendQueryPrepared(conn_, name.c_str(), n, values, lengths, formats, 0) == 1;
        sent = sent && PQpipelineSync(conn_) == 1;
        // One result per command: with BEGIN and a savepoint queued and a new statement that is 2
        // + 1 + 1 = 4, where index 2 is the preparation and index 3 the answer.
        const size_t expected = controls.size() + (prepare ? 1 : 0) + 1;
        PGresult* answer = nullptr;
        PGresult* failure = nullptr;
        for (size_t i = 0; sent && i < expected; ++i) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                sent = false;
                break;
            }
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
                // Noted at once, as the server keeps a prepared statement even when the command
                // after it fails or the transaction is rolled back.
                if (prepare && i == controls.size()) prepared = true;
                if (i + 1 == expected)
                    answer = r;
                else
                    PQclear(r);
            } else if (status == PGRES_PIPELINE_ABORTED || failure) {
                // After the first failure the server skips the rest up to the sync; those results
                // say nothing new, so only the first is kept.
                PQclear(r);
            } else {
                failure = r;
            }
            // Each command's results end with a null.
            while (PGresult* more = PQgetResult(conn_)) {
                if (PQresultStatus(more) == PGRES_PIPELINE_SYNC) {
                    PQclear(more);
                    sent = false;  // the sync came early: the connection is in trouble
                    break;
                }
                PQclear(more);
            }
            if (PQstatus(conn_) != CONNECTION_OK) sent = false;
        }
        if (sent) {
            if (PGresult* sync = PQgetResult(conn_)) PQclear(sync);
        }
        // Whatever is still due is read and dropped, so the connection leaves pipeline mode.
        for (int i = 0; i < 256 && PQexitPipelineMode(conn_) != 1; ++i) {
            if (PQstatus(conn_) != CONNECTION_OK) break;
            if (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
        }
        // With no failure result to show, Check gets null, which it treats as a fatal error, so
        // this never goes on to return null.
        if (failure || !sent || !answer) {
            if (answer) PQclear(answer);
            Check(failure, "step");  // throws: a failure, or no answer at all
        }
        return answer;
    }

    std::string Dialect(std::string_view ddl) const override {
        std::string text(ddl);
        Replace(text, "{key}", "BIGINT PRIMARY KEY");
        Replace(text, "{serial}", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        Replace(text, "{blob}", "BYTEA");
        Replace(text, "{empty_blob}", "'\\x'::bytea");
        return text;
    }

    // Looks only in the connection's current schema, so a table of the same name elsewhere in the
    // database does not count.
    bool HasTable(std::string_view name) override {
        auto q = Prepare(
            "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND "
            "table_name = ?1");
        q->Bind(1, name);
        return q->Step();
    }
    bool HasColumn(std::string_view table, std::string_view column) override {
        auto q = Prepare(
            "SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() AND "
            "table_name = ?1 AND column_name = ?2");
        q->Bind(1, table).Bind(2, column);
        return q->Step();
    }

    // One lock number for every back end on this database.
    void LockSchema() override { Exec("SELECT pg_advisory_xact_lock(7247236150)"); }

    // Cheap while the connection is good. After a failed reconnect, calls before nextAttempt_
    // throw at once instead of each trying to connect, and one that is due makes a single attempt.
    void EnsureOpen() override {
        if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
        const auto now = std::chrono::steady_clock::now();
        if (now < nextAttempt_) {
            throw DatabaseError(StorageFault::kUnavailable, "database unavailable, reconnecting");
        }
        // All of this belonged to the lost session: its prepared statements are gone on the
        // server, and its open transaction with them. Statements handed out earlier are destroyed
        // here.
        cache_.clear();
        controls_.clear();
        unflushed_ = false;
        PQreset(conn_);
        if (PQstatus(conn_) == CONNECTION_OK) {
            if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_);
            backoff_ = std::chrono::milliseconds(0);
            Session();
            spdlog::info("database connection restored ({})", MaskDatabaseUrl(url_));
            return;
        }
        // From 0 the first wait is raised to 100 ms, then it doubles: 200, 400, up to 3200, and
        // 6400 is cut to 5000. A success sets it back to 0.
        backoff_ = std::clamp(backoff_ * 2, std::chrono::milliseconds(100),
                              std::chrono::milliseconds(5000));
        nextAttempt_ = now + backoff_;
        std::string why = Trimmed(PQerrorMessage(conn_));
        spdlog::warn("database reconnect failed, next try in {} ms: {}", backoff_.count(), why);
        throw DatabaseError(StorageFault::kUnavailable, "database unavailable: " + why);
    }

    PGconn* Conn() const { return conn_; }
    void SetChanges(int64_t n) { changes_ = n; }

    // Throws the failure `r` reports (and frees it then); a lost connection is logged once.
    // A success is left to the caller.
    void Check(PGresult* r, std::string_view context) {
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const bool bad = !conn_ || PQstatus(conn_) != CONNECTION_OK;
        // Points into `r`, so the fault and the text are worked out before `r` is cleared.
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        StorageFault fault = FaultOf(state, bad);
        std::string what = std::string(context) + ": " +
                           Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
        // The context and its colon alone mean that the result carried no text; the connection's
        // own message is used instead.
        if (what.size() <= context.size() + 2) what += Trimmed(PQerrorMessage(conn_));
        if (r) PQclear(r);
        if (bad && !lostReported_) {
            lostReported_ = true;
            spdlog::error("database connection lost: {}", what);
        }
        throw DatabaseError(fault, what);
    }

private:
    // Runs after each connect and reconnect, since the settings live in the server session. Blob()
    // depends on the hex output, and lostReported_ is cleared so that the next loss is logged
    // again.
    void Session() {
        lostReported_ = false;
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        Exec("SET client_min_messages = warning");
        Exec("SET bytea_output = 'hex'");
    }

    std::string url_;
    std::vector<std::string> controls_;  // transaction control held back for the next command
    PGconn* conn_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<PostgresStatement>> cache_;
    uint64_t statements_ = 0;
    int64_t changes_ = 0;
    bool lostReported_ = false;
    bool commitAfterJob_ = false;
    bool unflushed_ = false;  // a commit since the last one that waited for the disk
    std::chrono::milliseconds backoff_{0};
    std::chrono::steady_clock::time_point nextAttempt_{};
};

// The first call runs the statement and takes all its rows; each call then moves on one row. With
// two rows, row_ goes from -1 to 0 and 1 (true) and then to 2 (false).
bool PostgresStatement::Step() {
    if (!executed_) {
        // Outside a transaction the lock ends with the statement: nothing to limit.
        if (!waitBriefly_ || !db_.InTransaction()) {
            Execute();
        } else {
            // In a savepoint of its own, so that a wait that runs out undoes only this
            // statement; the wait's limit goes with the savepoint.
            db_.Control("SAVEPOINT row_lock_wait");
            db_.Control("SET LOCAL lock_timeout = '" + std::to_string(kRowLockWaitMs) + "ms'");
            try {
                Execute();
            } catch (const DatabaseError& e) {
                // Only a lock wait that ran out is absorbed: it reads as a statement that found no
                // rows and changed none. Any other failure goes to the caller.
                if (e.Fault() != StorageFault::kLockWait) throw;
                // Rolling back to a savepoint keeps it in place, so it is released as well. Both
                // are queued and go with the next command.
                db_.Control("ROLLBACK TO row_lock_wait");
                db_.Control("RELEASE row_lock_wait");
                Clear();
                // Set after Clear(), which resets it; without it the next Step would run the
                // statement again.
                executed_ = true;
                db_.SetChanges(0);
            }
            // Null after a lock wait that ran out, whose rollback undoes the limit. On success a
            // release would keep the SET LOCAL value for the rest of the transaction, so it is put
            // back first.
            if (result_) {
                db_.Control("SET LOCAL lock_timeout = DEFAULT");
                db_.Control("RELEASE row_lock_wait");
            }
        }
    }
    ++row_;
    return row_ < rows_;
}

// Runs the statement with the bound parameters: as a pipeline when control commands are queued,
// else as a preparation (the first time only) and an execution. An earlier result must have been
// cleared, since result_ is overwritten; Step ensures it by calling this only while executed_ is
// false.
void PostgresStatement::Execute() {
    {
        PGconn* conn = db_.Conn();
        const int n = static_cast<int>(slots_.size());
        std::vector<const char*> values(slots_.size());
        std::vector<int> lengths(slots_.size()), formats(slots_.size());
        std::vector<Oid> types(slots_.size());
        for (size_t i = 0; i < slots_.size(); ++i) {
            values[i] = slots_[i].null ? nullptr : slots_[i].value.data();
            lengths[i] = static_cast<int>(slots_[i].value.size());
            formats[i] = slots_[i].format;
            types[i] = slots_[i].type;
        }
        PGresult* r = nullptr;
        // Taken out of the queue before sending, so they go once even when the statement fails.
        const auto controls = db_.TakeControls();
        if (!controls.empty()) {
            // Passed by reference, so the catch learns whether the preparation went through before
            // the failure; preparing the same name twice would be an error.
            bool made = prepared_;
            try {
                r = db_.Pipelined(controls, name_, prepared_ ? nullptr : &sql_, made, n,
                                  types.data(), values.data(), lengths.data(), formats.data());
            } catch (...) {
                prepared_ = made;
                throw;
            }
            prepared_ = true;
        } else {
            if (!prepared_) {
                PGresult* made = PQprepare(conn, name_.c_str(), sql_.c_str(), n, types.data());
                db_.Check(made, "prepare");
                PQclear(made);
                prepared_ = true;
            }
            r = PQexecPrepared(conn, name_.c_str(), n, values.data(), lengths.data(),
                               formats.data(), 0);
            db_.Check(r, "step");
        }
        result_ = r;
        executed_ = true;
        rows_ = PQntuples(r);
        row_ = -1;
        // For a SELECT this is the number of rows returned; a command without a row count gives an
        // empty string, which reads as 0.
        db_.SetChanges(std::strtoll(PQcmdTuples(r), nullptr, 10));
    }
}

}  // namespace

// Turns ?1 into $1 outside quotes: a = ?1 AND b = '?2' becomes a = $1 AND b = '?2'. A ? without a
// digit after it is copied as it is. A doubled quote inside a literal closes and reopens it, which
// leaves the text unchanged.
std::string PostgresParameters(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            out += '$';
            continue;
        }
        out += c;
    }
    return out;
}

std::unique_ptr<Database> OpenPostgresDatabase(const std::string& url) {
    return std::make_unique<PostgresDatabase>(url);
}

namespace {

// Holds one connection for LISTEN and NOTIFY. Unlike the storage connection it does not reconnect:
// a failed command throws kUnavailable, and going on takes a new link.
class PostgresNotificationLink final : public NotificationLink {
public:
    explicit PostgresNotificationLink(const std::string& url) : url_(url) {
        // Named, so that an operator tells it from the storage connection.
        const char* keys[] = {"dbname", "application_name", nullptr};
        const char* values[] = {url.c_str(), "narvo-push", nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = conn_ ? Trimmed(PQerrorMessage(conn_)) : "out of memory";
            if (conn_) PQfinish(conn_);
            conn_ = nullptr;
            throw DatabaseError(StorageFault::kUnavailable,
                                "connect to " + MaskDatabaseUrl(url_) + ": " + why);
        }
        ownPid_ = PQbackendPID(conn_);
    }
    ~PostgresNotificationLink() override {
        if (conn_) PQfinish(conn_);
    }

    // An empty string means that the search path names no existing schema; a failed query throws
    // instead.
    std::string Schema() override {
        PGresult* result = PQexec(conn_, "SELECT current_schema()");
        std::string schema;
        if (result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 &&
            !PQgetisnull(result, 0, 0))
            schema = PQgetvalue(result, 0, 0);
        const bool ok = result && PQresultStatus(result) == PGRES_TUPLES_OK;
        std::string why = ok ? "" : Trimmed(PQerrorMessage(conn_));
        if (result) PQclear(result);
        if (!ok) Lost(why);
        return schema;
    }

    void Listen(const std::string& channel) override { Run("LISTEN " + Quoted(channel)); }
    void Unlisten(const std::string& channel) override { Run("UNLISTEN " + Quoted(channel)); }

    // pg_notify takes channel and payload as parameters, where the NOTIFY command would need them
    // quoted into its text.
    void Notify(const std::string& channel, const std::string& payload) override {
        const char* values[2] = {channel.c_str(), payload.c_str()};
        Check(PQexecParams(conn_, "SELECT pg_notify($1, $2)", 2, nullptr, values, nullptr, nullptr,
                           0),
              PGRES_TUPLES_OK);
    }

    std::vector<Notification> Wait(int wakeFd, int timeoutMs) override {
        std::vector<Notification> out;
        // Earlier commands may have read notifications into libpq's memory already; poll would not
        // wake for those, so they are handed out first.
        Collect(out);
        if (!out.empty()) return out;
        pollfd fds[2] = {{PQsocket(conn_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (fds[0].fd < 0) Lost("no socket");
        // A negative wakeFd leaves only the socket to wait on. A wake, a timeout or an interrupted
        // poll can all return an empty list; wakeFd is not read here, so emptying it is the
        // caller's part.
        if (::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs) < 0) return out;
        // An error or hang-up goes the same way as data, so that a lost connection shows in
        // PQconsumeInput and is thrown.
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (!PQconsumeInput(conn_)) Lost(Trimmed(PQerrorMessage(conn_)));
            Collect(out);
        }
        return out;
    }

private:
    // Quoted, a channel name keeps its case, as it does in pg_notify, where a bare name would be
    // folded to lower case; a quote inside is doubled.
    static std::string Quoted(const std::string& name) {
        std::string out = "\"";
        for (char c : name) {
            if (c == '"') out += '"';
            out += c;
        }
        return out + "\"";
    }

    void Collect(std::vector<Notification>& out) {
        while (PGnotify* n = PQnotifies(conn_)) {
            // The server also sends a connection its own notifications; those are dropped by
            // process id, and each one is freed either way.
            if (n->be_pid != ownPid_) out.push_back({n->relname, n->extra ? n->extra : ""});
            PQfreemem(n);
        }
    }

    [[noreturn]] void Lost(const std::string& why) {
        throw DatabaseError(StorageFault::kUnavailable, "notification link lost: " + why);
    }

    void Run(const std::string& sql) { Check(PQexec(conn_, sql.c_str()), PGRES_COMMAND_OK); }

    void Check(PGresult* result, ExecStatusType wanted) {
        const bool ok = result && PQresultStatus(result) == wanted;
        std::string why = ok ? "" : Trimmed(PQerrorMessage(conn_));
        if (result) PQclear(result);
        if (!ok) Lost(why);
    }

    std::string url_;
    PGconn* conn_ = nullptr;
    int ownPid_ = 0;
};

}  // namespace

std::unique_ptr<NotificationLink> OpenNotificationLink(const std::string& url) {
    return std::make_unique<PostgresNotificationLink>(url);
}

}  // namespace narvo::server
