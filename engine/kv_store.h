#pragma once
// The persistent key-value store: 32-bit ints and texts under text keys, in an SQLite file.
//
// Writes are visible at once to every reader of the same store. They collect in one open
// transaction that Save() commits to disk (the destructor saves too), so a crash after Save()
// loses nothing and a crash before it loses only the writes since the last Save(). Values are
// typed: GetInt on a text (or GetString on an int) reads the default.
//
// A file that cannot be opened or read as a store is moved aside as "<path>.corrupt-<time>"
// with a log line and a fresh store starts in its place. If not even that works, the store runs
// in memory for this run (with a log line). No operation throws or fails visibly. Main thread.
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class KeyValueStore {
public:
    explicit KeyValueStore(std::string path);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The process-wide store, "<platform::DataDir()>/prefs.sqlite3", opened on first use.
    static KeyValueStore& Default();
    static constexpr const char* kDefaultFileName = "prefs.sqlite3";

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Commits the writes since the last Save(). False (with a log line) when the disk refused;
    // the writes stay pending and the next Save() tries again.
    bool Save();

    const std::string& Path() const { return path_; }
    // False when the store runs in memory because its file could not be used.
    bool Persistent() const { return persistent_; }

private:
    struct Statements;
    bool Open(const std::string& file);
    void Close();
    void MoveAside();
    bool Begin();

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> st_;
    bool inTransaction_ = false;
    bool persistent_ = false;
};

}  // namespace engine
