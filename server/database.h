#pragma once
// A thin SQLite layer: one connection, prepared statements only, cached by their SQL text.
// Every value reaches SQL through a bound parameter; no statement is built from input.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace narvo::server {

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }
    bool IsConstraint() const { return (code_ & 0xff) == SQLITE_CONSTRAINT; }
    bool IsFull() const { return (code_ & 0xff) == SQLITE_FULL; }

private:
    int code_;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::span<const uint8_t> bytes);
    Statement& BindNull(int index);

    // Runs one step: true when a row is ready, false when the statement is done.
    bool Step();
    // Steps until done; for statements that return no rows.
    void Run();

    int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    bool IsNull(int column) const;

    void Reset();

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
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

class Database {
public:
    // Opens (or creates) the file, in WAL mode with foreign keys on.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs fixed SQL without parameters (schema, pragmas, transaction control).
    void Exec(const char* sql);
    // A prepared statement for this SQL text, prepared once per connection.
    Query Prepare(std::string_view sql);

    int64_t LastInsertId() const;
    int Changes() const;
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

}  // namespace narvo::server
