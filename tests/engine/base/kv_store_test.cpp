/*
 * Exercises a key-value store backed by an SQLite file: values must survive closing, a process
 * that ends without Save, a disk that refuses writes and a damaged file. Most tests follow one
 * path: write through one store, close it or let a child process end, then open a second store on
 * the same path and read. Persistent() is checked along the way because a store that cannot use
 * its file falls back to memory and would still answer reads. Conditions that would harm the test
 * process itself, such as a file size limit, are set up in a forked child that reports through its
 * exit status.
 */
#include "engine/base/kv_store.h"

#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/log.h"
#include "temp_dir.h"

namespace {

using engine::KeyValueStore;
using engine::testing::TempDir;

// One step of a scenario: what is written before closing, and what a reopened store reads.
struct PersistCase {
    const char* name;
    std::function<void(KeyValueStore&)> write;
    // Runs twice, on the store just written and on the reopened one, so it must hold for both and
    // may only read.
    std::function<void(const KeyValueStore&)> expect;
};
// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PersistCase& c, std::ostream* os) { *os << c.name; }

class KeyValueStorePersistence : public ::testing::TestWithParam<PersistCase> {};

TEST_P(KeyValueStorePersistence, SurvivesReopening) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    {
        // The inner scope destroys this store before the path is opened again, so the second round
        // of checks reads the file and not values still held here.
        KeyValueStore store(path);
        GetParam().write(store);
        GetParam().expect(store);  // visible at once, before any Save
        EXPECT_TRUE(store.Save());
    }
    KeyValueStore reopened(path);
    EXPECT_TRUE(reopened.Persistent());
    GetParam().expect(reopened);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyValueStorePersistence,
    ::testing::Values(PersistCase{"Ints",
                                  [](KeyValueStore& s) {
                                      s.SetInt("tos", 1);
                                      s.SetInt("latestCheckedTurnamenId", INT_MAX);
                                      s.SetInt("neg", INT_MIN);
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_EQ(s.GetInt("tos"), 1);
                                      EXPECT_EQ(s.GetInt("latestCheckedTurnamenId"), INT_MAX);
                                      // The default of 5 differs from the stored value, so a lost
                                      // key cannot pass as a kept one.
                                      EXPECT_EQ(s.GetInt("neg", 5), INT_MIN);
                                  }},
                      PersistCase{"Texts",
                                  [](KeyValueStore& s) {
                                      s.SetString("username", "budi");
                                      s.SetString("empty", "");
                                      // The explicit length of 22 keeps the zero byte and what
                                      // follows it; built from the literal alone, the string would
                                      // end after "a". The quote and the SQL behind it must come
                                      // back as plain data.
                                      s.SetString("bytes",
                                                  std::string("a\0b'; DROP TABLE kv;--", 22));
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_EQ(s.GetString("username"), "budi");
                                      EXPECT_TRUE(s.HasKey("empty"));
                                      // A stored empty string is a value, not an absent key: the
                                      // default "def" must not replace it.
                                      EXPECT_EQ(s.GetString("empty", "def"), "");
                                      EXPECT_EQ(s.GetString("bytes"),
                                                std::string("a\0b'; DROP TABLE kv;--", 22));
                                  }},
                      PersistCase{"DefaultsWhenAbsentOrOtherType",
                                  [](KeyValueStore& s) {
                                      s.SetString("text", "1");
                                      s.SetInt("number", 1);
                                  },
                                  [](const KeyValueStore& s) {
                                      EXPECT_FALSE(s.HasKey("sfx"));
                                      EXPECT_EQ(s.GetInt("sfx", 1), 1);
                                      EXPECT_EQ(s.GetString("password"), "");
                                      EXPECT_EQ(s.GetString("password", "x"), "x");
                                      // The text "1" could be read as a number, yet a getter of
                                      // the other type returns its default, here 7, and does not
                                      // convert. The same holds for the integer read as text on
                                      // the next line.
                                      EXPECT_EQ(s.GetInt("text", 7), 7);
                                      EXPECT_EQ(s.GetString("number", "d"), "d");
                                  }},
                      PersistCase{"Overwrite",
                                  [](KeyValueStore& s) {
                                      s.SetInt("bgm", 1);
                                      s.SetInt("bgm", 0);
                                      s.SetString("username", "a");
                                      s.SetString("username", "b");
                                      // A key holds one value of one type: the later integer
                                      // replaces the text, so the string getter falls back to
                                      // "none" instead of finding the old entry.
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
                                      // Deleting an absent key must be harmless and leave the
                                      // other entries alone.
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
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        // Ends the child here; returning would let it carry on through the test runner as a second
        // copy of the parent.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False if a signal killed the child, so a real crash inside the body fails the test instead
    // of passing as a normal end.
    ASSERT_TRUE(WIFEXITED(status));
}

// Every write reaches the file as it is made: a process killed without Save() or a destructor
// (kill -9) loses none of them.
TEST(KeyValueStore, EveryWriteSurvivesACrash) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    InCrashingChild([&] {
        KeyValueStore store(path);
        store.SetString("username", "budi");
        store.SetInt("tos", 1);
        store.SetInt("tutorial", 1);
        store.SetInt("gone", 1);
        // The delete has to reach the file too: had only the write before it been stored, the key
        // would be back after reopening.
        store.DeleteKey("gone");
    });
    KeyValueStore reopened(path);
    EXPECT_TRUE(reopened.Persistent());
    EXPECT_EQ(reopened.GetString("username"), "budi");
    EXPECT_EQ(reopened.GetInt("tos"), 1);
    EXPECT_EQ(reopened.GetInt("tutorial"), 1);
    EXPECT_FALSE(reopened.HasKey("gone"));
}

// A disk that refuses writes (here the file size limit, as a full disk would) costs the refused
// writes only: one log line, the game goes on, and the next start reads the last committed
// state. The child reports through its exit code: bit 0 a write was refused, bit 1 exactly one
// error line, bit 2 the value read as before, bit 3 a later small write worked.
TEST(KeyValueStore, FullDiskReportsOnceAndKeepsTheLastCommittedState) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    {
        // Closed before the fork, so the child opens a connection of its own and does not inherit
        // one, which SQLite does not allow to be used across a fork.
        KeyValueStore store(path);
        store.SetString("username", "budi");
        store.SetInt("tos", 1);
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        KeyValueStore store(path);
        // By default this signal kills the process that exceeds the limit. Ignored, it lets the
        // write fail with an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Room for the journal of a one-page write, none for the big values.
        const auto size = static_cast<rlim_t>(std::filesystem::file_size(path) + 16384);
        // Soft and hard limit are the same, and they bind the child alone. The file may grow by
        // 16384 bytes, so a value of 200000 cannot fit while a small change still can.
        const rlimit limit{size, size};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Taken after the store was opened, so only lines caused by the writes below are counted.
        const std::size_t since = engine::log::NextIndex();
        int bits = 0;
        for (int i = 0; i < 5; ++i)
            store.SetString("big" + std::to_string(i), std::string(200000, 'x'));
        // Overwrites an existing key: when this is refused, the old "budi" must still be readable,
        // not a missing or cut value.
        store.SetString("username", std::string(300000, 'y'));
        // The setters return nothing that is checked here; Save is what tells that an earlier
        // write was refused. Six writes are refused by now, yet one error line is expected for all
        // of them.
        if (!store.Save()) bits |= 1;
        int errors = 0;
        for (const auto& l : engine::log::LinesSince(since))
            errors += l.level == engine::log::Level::Error;
        if (errors == 1) bits |= 2;
        if (store.GetString("username") == "budi" && !store.HasKey("big0")) bits |= 4;
        store.SetInt("tos", 0);  // fits in the existing page
        // Save must succeed again once a write has gone through, so an earlier refusal does not
        // stick. The default of 1 keeps a missing key from passing as the new 0.
        if (store.Save() && store.GetInt("tos", 1) == 0) bits |= 8;
        _exit(bits);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // All four bits set: 1 + 2 + 4 + 8 = 15. Any other number shows which check failed; 11, for
    // instance, lacks bit 2, the value read as before.
    EXPECT_EQ(WEXITSTATUS(status), 15);
    const std::size_t since = engine::log::NextIndex();
    KeyValueStore reopened(path);
    EXPECT_TRUE(reopened.Persistent());
    // Refused writes must not be mistaken for damage, which would set the player's file aside and
    // start empty.
    EXPECT_FALSE(engine::testing::LoggedSince(since, "moved aside"));
    EXPECT_EQ(reopened.GetString("username"), "budi");
    EXPECT_EQ(reopened.GetInt("tos", 1), 0);
    EXPECT_FALSE(reopened.HasKey("big0"));

    // A start on a disk that is still full keeps the file and reads it.
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // With a limit of zero no write to a regular file can succeed, not even a small journal,
        // so opening must manage by reading alone.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        KeyValueStore store(path);
        // Here 0 means success, unlike the bits of the first child.
        _exit(store.Persistent() && store.GetString("username") == "budi" ? 0 : 1);
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read again by the parent, without a limit, to show that the restricted start left the file
    // as it was.
    EXPECT_EQ(KeyValueStore(path).GetString("username"), "budi");
}

TEST(KeyValueStore, FilesArePrivate) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    // With this mask a plainly created file would typically get mode 0644, so the 0600 expected
    // below has to come from the store itself. The mask belongs to the whole process, hence the
    // old one is kept.
    const mode_t old = umask(022);
    {
        KeyValueStore store(path);
        store.SetInt("tos", 1);
    }
    chmod(path.c_str(), 0644);  // as an older version left it
    {
        KeyValueStore store(path);
        store.SetInt("tos", 2);
    }
    // Restored before the first assertion that can leave the test early, so later tests never run
    // with the changed mask.
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Masking with 0777 drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KeyValueStore, SaveMakesValuesVisibleToOtherReadersOfTheFile) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    KeyValueStore store(path);
    store.SetInt("tos", 1);
    ASSERT_TRUE(store.Save());
    // Opened while the first store is still alive, so the value must come from the file without
    // the writer being closed.
    KeyValueStore other(path);
    EXPECT_EQ(other.GetInt("tos"), 1);
}

struct CorruptCase {
    const char* name;
    // Alters the file in place after the store that wrote it has been closed.
    std::function<void(const std::string& path)> damage;
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class KeyValueStoreRecovery : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(KeyValueStoreRecovery, MovesTheFileAsideAndStartsFresh) {
    TempDir dir;
    const std::string path = dir / "prefs.sqlite3";
    {
        // 200 values of 100 bytes make at least 20000 bytes, enough to spread over several pages;
        // the cases that damage later pages or cut the file depend on that.
        KeyValueStore store(path);
        for (int i = 0; i < 200; ++i)
            store.SetString("k" + std::to_string(i), std::string(100, 'v'));
        store.Save();
    }
    GetParam().damage(path);
    // Read before the store opens the path, because opening moves the file; the copy set aside is
    // compared with these bytes at the end.
    const std::string damaged = engine::testing::ReadFile(path);

    const std::size_t since = engine::log::NextIndex();
    KeyValueStore store(path);
    EXPECT_TRUE(store.Persistent());
    EXPECT_FALSE(store.HasKey("k1"));
    EXPECT_TRUE(engine::testing::LoggedSince(since, "moved aside"));

    // The old bytes are kept next to the store under a ".corrupt-" name.
    std::vector<std::string> aside;
    for (const auto& f : engine::testing::FilesBelow(dir.Path()))
        if (f.find("prefs.sqlite3.corrupt-") != std::string::npos &&
            f.find("-journal") == std::string::npos)
            aside.push_back(f);
    // Exactly one copy, with journals left out of the count; being fatal, the check also guards
    // the access to the first element below.
    ASSERT_EQ(aside.size(), 1u);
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
                                      engine::testing::WriteFile(
                                          p, std::string(5000, '\x5a') + "not a store");
                                  }},
                      CorruptCase{"HeaderThenGarbage",
                                  [](const std::string& p) {
                                      std::string bytes = engine::testing::ReadFile(p);
                                      // Keeps the 100 bytes of SQLite's file header, so the file
                                      // still looks like a database, and overwrites the rest with
                                      // a pattern: byte 100 becomes 700 mod 256 = 188.
                                      for (std::size_t i = 100; i < bytes.size(); ++i)
                                          bytes[i] = static_cast<char>(i * 7);
                                      engine::testing::WriteFile(p, bytes);
                                  }},
                      CorruptCase{"DamagedDataPages",  // the first page (schema) stays intact
                                  [](const std::string& p) {
                                      std::string bytes = engine::testing::ReadFile(p);
                                      // Makes sure that there are bytes past the first 4096 to
                                      // damage; on a smaller file the loop could change little or
                                      // nothing.
                                      ASSERT_GT(bytes.size(), 8192u);
                                      for (std::size_t i = 4096; i < bytes.size(); ++i)
                                          bytes[i] = static_cast<char>(i * 13);
                                      engine::testing::WriteFile(p, bytes);
                                  }},
                      CorruptCase{"WritesRefused",  // a write format from the future
                                  [](const std::string& p) {
                                      std::string bytes = engine::testing::ReadFile(p);
                                      // Offset 18 of the SQLite header is the write version; the
                                      // read version beside it is unchanged. Such a file opens and
                                      // reads normally but refuses writes, so reading alone would
                                      // not reveal the problem.
                                      bytes[18] = '\xc9';
                                      engine::testing::WriteFile(p, bytes);
                                  }},
                      CorruptCase{"KeysOutOfOrder",  // the structure is sound, the order not
                                  [](const std::string& p) {
                                      std::string bytes = engine::testing::ReadFile(p);
                                      const std::size_t at = bytes.find("k199");
                                      ASSERT_NE(at, std::string::npos);
                                      // Replaces the "k" with a byte that sorts above it, keeping
                                      // the key's length. Page layout and record sizes stay valid,
                                      // and only a check of the key order can notice.
                                      bytes[at] = '\xcf';
                                      engine::testing::WriteFile(p, bytes);
                                  }},
                      CorruptCase{"Truncated",
                                  [](const std::string& p) {
                                      // The extra 100 bytes put the cut inside a page: a file of
                                      // 40960 bytes would end at 20580, which is 100 bytes into
                                      // its sixth page of 4096.
                                      std::filesystem::resize_file(
                                          p, std::filesystem::file_size(p) / 2 + 100);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyValueStore, UnusableLocationKeepsValuesInMemory) {
    TempDir dir;
    const std::size_t since = engine::log::NextIndex();
    // The parent directory does not exist and the store does not create it, so no file can be
    // opened there.
    KeyValueStore store(dir / "missing-dir/prefs.sqlite3");
    EXPECT_FALSE(store.Persistent());
    EXPECT_TRUE(engine::testing::LoggedSince(since, "in memory"));
    store.SetInt("tos", 1);
    EXPECT_EQ(store.GetInt("tos"), 1);
    // Save reports success although nothing reaches a disk: running from memory does not count as
    // a refused write.
    EXPECT_TRUE(store.Save());
}

}  // namespace
