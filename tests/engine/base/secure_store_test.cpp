/*
 * Exercises a persistent name/value store whose values are sealed under a key normally kept in a
 * file beside it. Most tests write through one SecureStore, let it go out of scope, and open
 * another on the same TempDir, so what the second one returns has come from disk. Between the two,
 * SQLite is used directly to read or replace a sealed text, and plain file calls swap or remove
 * the key. Where a log line matters, the log index is taken before the step under test, so that
 * lines from earlier tests in the process do not count.
 */
#include "engine/base/secure_store.h"

#include <array>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "engine/base/log.h"
#include "temp_dir.h"

namespace {

using engine::SecureStore;
using engine::testing::LoggedSince;
using engine::testing::ReadFile;
using engine::testing::TempDir;
using engine::testing::WriteFile;

// Searched for as a byte pattern in files and log lines, so it has to be long and odd enough not
// to turn up there by chance.
const std::string kSecret = "Rahasia-Sekali-7f3a91";

std::string KeyFile(const TempDir& dir) { return dir / SecureStore::kKeyFileName; }
std::string StoreFile(const TempDir& dir) { return dir / SecureStore::kStoreFileName; }

// Reads or replaces the sealed text of one name directly in the store file.
std::string RawValue(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::string out;
    // With no such row the result stays empty, so an absent name and an empty stored text look the
    // same to the caller.
    if (sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The text was copied into out above, because SQLite's pointer ends with the statement.
    // Finalizing comes first since sqlite3_close refuses to close a connection that still has
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

void SetRawValue(const std::string& path, const std::string& key, const std::string& value) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE kv SET value = ?2 WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    // An UPDATE that matches no row also ends in SQLITE_DONE; only the change count shows that the
    // name was there to be altered.
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(SecureStore, RoundTripsAcrossReopening) {
    TempDir dir;
    {
        SecureStore store(dir.Path());
        ASSERT_TRUE(store.Usable());
        // A name that was never set reads as nullopt, which must stay distinct from the stored
        // empty string checked after reopening.
        EXPECT_EQ(store.GetString("username"), std::nullopt);
        EXPECT_TRUE(store.SetString("username", "budi"));
        EXPECT_TRUE(store.SetString("password", kSecret));
        EXPECT_TRUE(store.SetString("empty", ""));
        EXPECT_EQ(store.GetString("password"), kSecret);
        EXPECT_TRUE(store.Save());
    }
    SecureStore store(dir.Path());
    EXPECT_EQ(store.GetString("username"), "budi");
    EXPECT_EQ(store.GetString("password"), kSecret);
    EXPECT_EQ(store.GetString("empty"), "");
    store.DeleteKey("password");
    store.Save();
    // A third store reads the files afresh, so this shows that the deletion was saved and not
    // merely made in memory.
    EXPECT_EQ(SecureStore(dir.Path()).GetString("password"), std::nullopt);
}

TEST(SecureStore, NoFileHoldsTheClearText) {
    TempDir dir;
    {
        SecureStore store(dir.Path());
        store.SetString("password", kSecret);
        store.Save();
        store.SetString("password", kSecret + "-2");  // also left pending in the journal
        store.Save();
        store.SetString("password", kSecret + "-3");
        // the destructor saves the last one
    }
    // The store is closed by now, so the files listed include whatever its destructor wrote.
    const auto files = engine::testing::FilesBelow(dir.Path());
    ASSERT_GE(files.size(), 2u);  // the store and the key
    for (const auto& f : files) {
        const std::string bytes = ReadFile(f);
        // kSecret is the beginning of the "-2" and "-3" values too, so one search covers all
        // three. The shorter search after it also finds a fragment.
        EXPECT_EQ(bytes.find(kSecret), std::string::npos) << f;
        EXPECT_EQ(bytes.find("Rahasia"), std::string::npos) << f;
    }
    // No Save followed the "-3" value, so reading it back proves that the destructor wrote it.
    EXPECT_EQ(SecureStore(dir.Path()).GetString("password"), kSecret + "-3");
}

TEST(SecureStore, KeyFileIsPrivateAndNoncesDiffer) {
    TempDir dir;
    SecureStore store(dir.Path());
    struct stat st {};
    // Checked before any value is set: constructing the store is enough to create the key file.
    ASSERT_EQ(stat(KeyFile(dir).c_str(), &st), 0);
    // The mask keeps the nine permission bits; 0600 means read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    store.SetString("a", kSecret);
    store.SetString("b", kSecret);
    store.Save();
    const std::string a = RawValue(StoreFile(dir), "a");
    const std::string b = RawValue(StoreFile(dir), "b");
    EXPECT_FALSE(a.empty());
    // The same clear text under two names must not give the same sealed text, or the file would
    // show which names share a value.
    EXPECT_NE(a, b);
}

TEST(SecureStore, WrongKeyReadsAbsentWithALogLine) {
    TempDir dir;
    {
        SecureStore store(dir.Path());
        store.SetString("password", kSecret);
        store.Save();
    }
    // Keeps the 32-byte length of a real key, so the content of the key is what differs, not its
    // size.
    WriteFile(KeyFile(dir), std::string(32, '\x42'));
    const std::size_t since = engine::log::NextIndex();
    SecureStore store(dir.Path());
    EXPECT_EQ(store.GetString("password"), std::nullopt);
    EXPECT_TRUE(LoggedSince(since, "could not be opened: password"));
    // The log line may name the entry but must not carry its value.
    EXPECT_FALSE(LoggedSince(since, kSecret));
    // A new value under the present key works.
    store.SetString("password", "baru");
    EXPECT_EQ(store.GetString("password"), "baru");
}

TEST(SecureStore, MissingKeyMakesANewPrivateKeyAndOldValuesReadAbsent) {
    TempDir dir;
    {
        SecureStore store(dir.Path());
        store.SetString("password", kSecret);
        store.Save();
    }
    const std::string oldKey = ReadFile(KeyFile(dir));
    // Only the key goes. The store file stays, still holding a password sealed under the old key.
    std::filesystem::remove(KeyFile(dir));
    const std::size_t since = engine::log::NextIndex();
    SecureStore store(dir.Path());
    // Asked before the first read, so the line must come from opening the store.
    EXPECT_TRUE(LoggedSince(since, "key file missing"));
    EXPECT_TRUE(store.Usable());
    EXPECT_EQ(store.GetString("password"), std::nullopt);
    EXPECT_TRUE(LoggedSince(since, "could not be opened"));
    struct stat st {};
    ASSERT_EQ(stat(KeyFile(dir).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(KeyFile(dir)), oldKey);
}

// Each way of damaging a stored value makes it read as absent.
struct TamperCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    std::string (*tamper)(const std::string& sealed, const std::string& otherSealed);
};
// GoogleTest finds this by argument-dependent lookup and prints the case name. Without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class SecureStoreTamper : public ::testing::TestWithParam<TamperCase> {};

TEST_P(SecureStoreTamper, ReadsAbsent) {
    TempDir dir;
    {
        SecureStore store(dir.Path());
        store.SetString("password", kSecret);
        store.SetString("username", "budi");
        store.Save();
    }
    const std::string sealed = RawValue(StoreFile(dir), "password");
    const std::string other = RawValue(StoreFile(dir), "username");
    // The first store is closed here and the second not yet open, so the change is made while no
    // SecureStore is using the file.
    SetRawValue(StoreFile(dir), "password", GetParam().tamper(sealed, other));
    const std::size_t since = engine::log::NextIndex();
    SecureStore store(dir.Path());
    EXPECT_EQ(store.GetString("password"), std::nullopt);
    EXPECT_TRUE(LoggedSince(since, "could not be opened: password"));
    // The untouched neighbour must still open: damage to one entry stays with that entry.
    EXPECT_EQ(store.GetString("username"), "budi");
}

// Three cases alter the sealed text and two put something else in its place. The last moves an
// intact sealed text from "username" to "password", which is refused only if a seal is tied to its
// name.
INSTANTIATE_TEST_SUITE_P(
    Table, SecureStoreTamper,
    ::testing::Values(
        TamperCase{"FlippedCipherByte",
                   [](const std::string& s, const std::string&) {
                       std::string t = s;
                       // Needs a text of at least six characters, since the unsigned subtraction
                       // would wrap on a shorter one.
                       std::size_t i = t.size() - 6;  // inside the sealed text
                       // Choosing between two letters guarantees a change: 'A' becomes 'B', and
                       // anything else, say 'q', becomes 'A'.
                       t[i] = t[i] == 'A' ? 'B' : 'A';
                       return t;
                   }},
        TamperCase{"FlippedNonceByte",
                   [](const std::string& s, const std::string&) {
                       std::string t = s;
                       t[0] = t[0] == 'A' ? 'B' : 'A';
                       return t;
                   }},
        TamperCase{"Truncated",
                   [](const std::string& s, const std::string&) { return s.substr(0, 20); }},
        TamperCase{"NotBase64",
                   [](const std::string&, const std::string&) { return std::string("%%%%"); }},
        TamperCase{"ClearText",
                   [](const std::string&, const std::string&) { return std::string("hunter2"); }},
        TamperCase{"ValueOfAnotherName",
                   [](const std::string&, const std::string& o) { return o; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Without a secret service (no D-Bus session here) the key stays in the key file, and the log
// says so once per process.
TEST(SecureStore, WithoutASecretServiceTheKeyFileIsUsedAndThatIsSaidOnce) {
    // Alters the environment of the whole test process, and has to come before the first store
    // that asks for the secret service.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::size_t since = engine::log::NextIndex();
    TempDir a, b;
    {
        SecureStore store(a.Path(), SecureStore::KeyPlace::SecretService);
        EXPECT_TRUE(store.Usable());
        EXPECT_FALSE(store.KeyInSecretService());
        EXPECT_TRUE(store.SetString("password", kSecret));
    }
    SecureStore again(a.Path(), SecureStore::KeyPlace::SecretService);
    // A second store can open the value, so the key it was sealed under was kept.
    EXPECT_EQ(again.GetString("password"), kSecret);
    SecureStore other(b.Path(), SecureStore::KeyPlace::SecretService);
    EXPECT_TRUE(std::filesystem::exists(KeyFile(a)));
    std::size_t said = 0;
    // Each matching line adds one. Three stores were opened over two directories, yet the sum must
    // be 1.
    for (const auto& l : engine::log::LinesSince(since))
        said += l.text.find("No secret service") != std::string::npos;
    EXPECT_EQ(said, 1u);
}

}  // namespace
