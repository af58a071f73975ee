/*
 * Checks that a SQLite-backed key-value store keeps integers and texts through closing, a dying
 * process and a damaged file. One table pairs writes with a check that runs both before and after
 * reopening; a second damages a saved file and expects a fresh store with the old bytes kept
 * beside it. Single tests cover what Save makes durable and visible, and a location that cannot be
 * opened. Each test works in its own temporary directory, and log checks start from an index taken
 * beforehand, so earlier tests do not affect the results.
 */
#include "engine/kv_store.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/log.h"
#include "temp_dir.h"

namespace {

using engine::KeyValueStore;
using engine::testing::TempDir;

// One step of a scenario: what is written before closing, and what a reopened store reads.
struct PersistCase {
    const char* name;
    std::function<void(KeyValueStore&)> write;
    // Runs twice, on the store that was just written and on the reopened one, so it may read but
    // not change anything; the const reference enforces that.
    std::function<void(const KeyValueStore&)> expect;
};
// GoogleTest picks this up by argument type and prints the case name in messages instead of the
// raw bytes of the struct.
void PrintTo(const PersistCase& c, std::ostream* os) { *os << c.name; }

class KeyValueStorePersistence : public ::testing::TestWithParam<PersistCase> {};

TEST_P(KeyValueStorePersistence, SurvivesReopening) {
    TempDir dir;
    // The inner block ends the first store's life, so the file is closed before the second store
    // opens it.
    const std::string path = dir / "prefs.sqlite3";
    {
        KeyValueStore store(path);
        GetParam().write(store);
        GetParam().expect(store);  // visible at once, before any Save
        EXPECT_TRUE(store.Save());
    }
    KeyValueStore reopened(path);
    // A store that had fallen back to memory could not show that anything was saved, so this is
    // checked before the values.
    EXPECT_TRUE(reopened.Persistent());
    GetParam().expect(reopened);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyValueStorePersistence,
    ::testing::Values(PersistCase{"Ints",
                                  [](KeyValueStore& s) {
                                      s.SetInt("tos", 1);
                                      // INT_MAX and INT_MIN are the ends of the range; both must
                                      // come back without being cut or changing sign.
                                      s.SetInt("latestCheckedTurnamenId", INT_MAX);
                                      s.SetInt("neg", INT_MIN);
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_EQ(s.GetInt("tos"), 1);
                                      EXPECT_EQ(s.GetInt("latestCheckedTurnamenId"), INT_MAX);
                                      // The fallback differs from the stored value, so a lost key
                                      // cannot pass as a correct read.
                                      EXPECT_EQ(s.GetInt("neg", 5), INT_MIN);
                                  }},
                      PersistCase{"Texts",
                                  [](KeyValueStore& s) {
                                      s.SetString("username", "budi");
                                      s.SetString("empty", "");
                                      // The length is given because the text has a zero byte after
                                      // "a", where a plain literal would end. The 22 bytes also
                                      // hold a quote and SQL text, which must be stored as data
                                      // and not run as part of a statement.
                                      s.SetString("bytes",
                                                  std::string("a\0b'; DROP TABLE kv;--", 22));
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_EQ(s.GetString("username"), "budi");
                                      // An empty text is a stored value: the key exists, and the
                                      // fallback "def" is not used.
                                      EXPECT_TRUE(s.HasKey("empty"));
                                      EXPECT_EQ(s.GetString("empty", "def"), "");
                                      EXPECT_EQ(s.GetString("bytes"),
                                                std::string("a\0b'; DROP TABLE kv;--", 22));
                                  }},
                      PersistCase{"DefaultsWhenAbsentOrOtherType",
                                  [](KeyValueStore& s) {
                                      // The text "1" and the number 1 look alike but keep their
                                      // types. Reading either through the other getter gives the
                                      // fallback, with no conversion.
                                      s.SetString("text", "1");
                                      s.SetInt("number", 1);
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_FALSE(s.HasKey("sfx"));
                                      EXPECT_EQ(s.GetInt("sfx", 1), 1);
                                      EXPECT_EQ(s.GetString("password"), "");
                                      EXPECT_EQ(s.GetString("password", "x"), "x");
                                      EXPECT_EQ(s.GetInt("text", 7), 7);
                                      EXPECT_EQ(s.GetString("number", "d"), "d");
                                  }},
                      PersistCase{"Overwrite",
                                  [](KeyValueStore& s) {
                                      s.SetInt("bgm", 1);
                                      s.SetInt("bgm", 0);
                                      s.SetString("username", "a");
                                      s.SetString("username", "b");
                                      // A key holds one value, whatever its type. Writing the
                                      // integer replaces the text, so a later text read finds
                                      // nothing and returns "none".
                                      s.SetString("switch", "text first");
                                      s.SetInt("switch", 3);
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_EQ(s.GetInt("bgm", 1), 0);
                                      EXPECT_EQ(s.GetString("username"), "b");
                                      EXPECT_EQ(s.GetInt("switch"), 3);
                                      EXPECT_EQ(s.GetString("switch", "none"), "none");
                                  }},
                      PersistCase{"Delete",
                                  [](KeyValueStore& s) {
                                      s.SetInt("keep", 1);
                                      s.SetInt("gone", 2);
                                      s.SetString("gone too", "x");
                                      s.DeleteKey("gone");
                                      s.DeleteKey("gone too");
                                      // Deleting an absent key is allowed and leaves the other
                                      // entries alone.
                                      s.DeleteKey("never there");
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_EQ(s.GetInt("keep"), 1);
                                      EXPECT_FALSE(s.HasKey("gone"));
                                      EXPECT_EQ(s.GetInt("gone", -1), -1);
                                      EXPECT_FALSE(s.HasKey("gone too"));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs body in a child process that ends with _exit, as a crash would: no destructor runs.
void InCrashingChild(const std::function<void()>& body) {
    // From here two processes run the same code; fork returns 0 in the child and the child's id in
    // the parent.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        // Ends the child without unwinding or exit handlers, so it cannot go on to run the
        // remaining tests.
        _exit(0);
    }
    int status = 0;
    // Waits until the child is gone, so the parent opens the file after the simulated crash and
    // not during it.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False if a signal killed the child, for example after a fault inside the store.
    ASSERT_TRUE(WIFEXITED(status));
}

TEST(KeyValueStore, SavedWritesSurviveACrashAndUnsavedOnesDoNotCorrupt) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    InCrashingChild([&] {
        KeyValueStore store(path);
        store.SetString("username", "budi");
        store.SetInt("tos", 1);
        store.Save();
        store.SetInt("tutorial", 1);  // not saved when the process dies
        // Exits while the store is still in scope. If the lambda returned instead, the store's
        // destructor would run before the helper's own _exit, and this would be an orderly close
        // and no crash.
        _exit(0);
    });
    KeyValueStore reopened(path);
    EXPECT_TRUE(reopened.Persistent());
    EXPECT_EQ(reopened.GetString("username"), "budi");
    EXPECT_EQ(reopened.GetInt("tos"), 1);
    // The write after Save is gone as a whole, while the two before it are intact: Save is the
    // point up to which a crash loses nothing.
    EXPECT_FALSE(reopened.HasKey("tutorial"));
}

TEST(KeyValueStore, SaveMakesValuesVisibleToOtherReadersOfTheFile) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    KeyValueStore store(path);
    store.SetInt("tos", 1);
    ASSERT_TRUE(store.Save());
    // The first store is still open here, so the value must have reached the file through Save and
    // not through closing.
    KeyValueStore other(path);
    EXPECT_EQ(other.GetInt("tos"), 1);
}

struct CorruptCase {
    const char* name;
    // Called when the store is closed, with the path of its file, which it changes directly on
    // disk.
    std::function<void(const std::string& path)> damage;
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class KeyValueStoreRecovery : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(KeyValueStoreRecovery, MovesTheFileAsideAndStartsFresh) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    {
        KeyValueStore store(path);
        // 200 values of 100 bytes make about 20,000 bytes of text, enough to spread over several
        // database pages. The damage below needs pages beyond the first.
        for (int i = 0; i < 200; ++i)
            store.SetString("k" + std::to_string(i), std::string(100, 'v'));
        store.Save();
    }
    GetParam().damage(path);
    // Read after the damage and before the store sees the file, for comparison with the copy that
    // is moved aside.
    const std::string damaged = engine::testing::ReadFile(path);

    const std::size_t since = engine::log::NextIndex();
    KeyValueStore store(path);
    EXPECT_TRUE(store.Persistent());
    // k1 was saved before the damage, so its absence shows that the store started empty and did
    // not salvage single rows.
    EXPECT_FALSE(store.HasKey("k1"));
    EXPECT_TRUE(engine::testing::LoggedSince(since, "moved aside"));

    // The old bytes are kept next to the store under a ".corrupt-" name.
    std::vector<std::string> aside;
    // The search skips journal files, which may lie beside the moved database under a similar
    // name; exactly one database copy must remain.
    for (const auto& f : engine::testing::FilesBelow(dir.Path()))
        if (f.find("prefs.sqlite3.corrupt-") != std::string::npos &&
            f.find("-journal") == std::string::npos)
            aside.push_back(f);
    ASSERT_EQ(aside.size(), 1u);
    // Byte for byte the same: recovery renames or copies the damaged file but must not alter it,
    // so its content can still be examined.
    EXPECT_EQ(engine::testing::ReadFile(aside[0]), damaged);

    // The fresh store works and persists.
    store.SetInt("tos", 1);
    ASSERT_TRUE(store.Save());
    KeyValueStore reopened(path);
    EXPECT_EQ(reopened.GetInt("tos"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyValueStoreRecovery,
    ::testing::Values(CorruptCase{"Garbage",
                                  [](const std::string& p) {
                                      // Replaces the whole file with bytes that do not begin with
                                      // a SQLite header.
                                      engine::testing::WriteFile(
                                          p, std::string(5000, '\x5a') + "not a store");
                                  }},
                      CorruptCase{"HeaderThenGarbage",
                                  [](const std::string& p) {
                                      // The first 100 bytes are the SQLite file header and stay as
                                      // they are, so the file still looks like a database. The
                                      // rest becomes a byte pattern; at offset 100, 700 cut to one
                                      // byte gives 188.
                                      std::string bytes = engine::testing::ReadFile(p);
                                      for (std::size_t i = 100; i < bytes.size(); ++i)
                                          bytes[i] = static_cast<char>(i * 7);
                                      engine::testing::WriteFile(p, bytes);
                                  }},
                      CorruptCase{"DamagedDataPages",  // the first page (schema) stays intact
                                  [](const std::string& p) {
                                      std::string bytes = engine::testing::ReadFile(p);
                                      // Makes sure there is more than the first page to damage, or
                                      // this case would test nothing.
                                      ASSERT_GT(bytes.size(), 8192u);
                                      // Overwriting starts at offset 4096, so opening the file and
                                      // reading its schema can still succeed. The damage shows up
                                      // in the pages behind them, and the store has to detect it
                                      // there too.
                                      for (std::size_t i = 4096; i < bytes.size(); ++i)
                                          bytes[i] = static_cast<char>(i * 13);
                                      engine::testing::WriteFile(p, bytes);
                                  }},
                      CorruptCase{"Truncated",
                                  [](const std::string& p) {
                                      // Cuts in the middle and adds 100 bytes, so that the end
                                      // does not fall on a page boundary: 24,576 bytes become
                                      // 12,388.
                                      std::filesystem::resize_file(
                                          p, std::filesystem::file_size(p) / 2 + 100);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyValueStore, UnusableLocationKeepsValuesInMemory) {
    TempDir dir;
    const std::size_t since = engine::log::NextIndex();
    // The parent directory does not exist, so no file can be opened there. Unlike the damaged
    // file, this leaves the store without persistence.
    KeyValueStore store(dir / "missing-dir/prefs.sqlite3");
    EXPECT_FALSE(store.Persistent());
    EXPECT_TRUE(engine::testing::LoggedSince(since, "in memory"));
    store.SetInt("tos", 1);
    EXPECT_EQ(store.GetInt("tos"), 1);
    // Save reports success in memory mode as well. Callers who need to know whether values outlive
    // the process must ask Persistent.
    EXPECT_TRUE(store.Save());
}

}  // namespace
