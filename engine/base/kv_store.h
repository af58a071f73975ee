#pragma once
// The persistent key-value store: 32-bit ints and texts under text keys, in an SQLite file.
//
// Every write is committed to the file as it is made, so a crash (kill -9) loses nothing that was
// written. Values are typed: GetInt on a text (or GetString on an int) reads the default. The
// file is created with mode 0600 (and tightened to it when found open to others).
//
// A write the disk refuses (full disk, I/O error) changes nothing on disk: the file keeps the
// last committed state, the value reads as before, and the failure is logged once until a write
// succeeds again. The game goes on.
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

    // Writes are committed as they are made; Save() only says whether the last one was. False
    // while the disk refuses writes.
    bool Save();

    const std::string& Path() const { return path_; }
    // False when the store runs in memory because its file could not be used.
    bool Persistent() const { return persistent_; }

private:
    struct Statements;
    bool Open(const std::string& file);
    void Close();
    void MoveAside();
    bool Run(sqlite3_stmt* s);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> st_;
    bool persistent_ = false;
    bool failing_ = false;  // the last write was refused (already logged)
};

}  // namespace engine
