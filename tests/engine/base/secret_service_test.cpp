// The secure store against a real secret service: GNOME Keyring in a private D-Bus session
// (with_keyring.sh starts both). Skips, saying why, only when the keyring could not start.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/base/log.h"
#include "engine/base/secret_service.h"
#include "engine/base/secure_store.h"
#include "temp_dir.h"

namespace {

using engine::SecureStore;
using engine::testing::FilesBelow;
using engine::testing::LoggedSince;
using engine::testing::ReadFile;
using engine::testing::TempDir;
namespace secret_service = engine::secret_service;

// Distinctive enough that finding it in a file can only mean the value was stored in plain text.
const std::string kSecret = "Rahasia-Sekali-7f3a91";

// Gives each test its own data directory and skips it when no secret service can be used.
class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable's value is the reason the keyring is missing, and it is repeated in the
        // skip message. GTEST_SKIP returns from SetUp, and the test body then does not run.
        if (const char* why = std::getenv("NARVO_NO_KEYRING"))
            GTEST_SKIP() << "no keyring to test against: " << why;
        auto probe = secret_service::Find(dir_ / "probe");
        // Only Unavailable skips. A service that answers but holds no key for the probe path lets
        // the test go on.
        if (probe.outcome == secret_service::Outcome::Unavailable)
            GTEST_SKIP() << "the keyring started but does not answer: " << probe.reason;
    }
    TempDir dir_;
};

TEST_F(SecretServiceTest, TheKeyLivesInTheServiceAndNoFileHoldsIt) {
    // The service files the key under the path of the store file, so the test can look it up by
    // the same path.
    const std::string storePath = dir_ / SecureStore::kStoreFileName;
    {
        SecureStore store(dir_.Path(), SecureStore::KeyPlace::SecretService);
        ASSERT_TRUE(store.Usable());
        EXPECT_TRUE(store.KeyInSecretService());
        EXPECT_TRUE(store.SetString("password", kSecret));
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / SecureStore::kKeyFileName));
    auto kept = secret_service::Find(storePath);
    ASSERT_EQ(kept.outcome, secret_service::Outcome::Found);
    // Neither the key nor the plain value may appear in any file below the data directory.
    for (const auto& f : FilesBelow(dir_.Path())) {
        EXPECT_EQ(ReadFile(f).find(kept.secret), std::string::npos) << f;
        EXPECT_EQ(ReadFile(f).find(kSecret), std::string::npos) << f;
    }
    SecureStore reopened(dir_.Path(), SecureStore::KeyPlace::SecretService);
    // No key file exists, so the value is readable only if the reopened store got the same key
    // from the service.
    EXPECT_EQ(reopened.GetString("password"), kSecret);
    // Another data directory has a key of its own.
    TempDir other;
    SecureStore elsewhere(other.Path(), SecureStore::KeyPlace::SecretService);
    EXPECT_TRUE(elsewhere.KeyInSecretService());
    EXPECT_NE(secret_service::Find(other / SecureStore::kStoreFileName).secret, kept.secret);
}

// A key file from a run without the service moves into it; the values stay readable.
TEST_F(SecretServiceTest, AKeyFileMovesIntoTheService) {
    {
        SecureStore store(dir_.Path(), SecureStore::KeyPlace::File);
        store.SetString("password", kSecret);
    }
    // Confirms the starting point: without a key file there would be nothing to move.
    ASSERT_TRUE(std::filesystem::exists(dir_ / SecureStore::kKeyFileName));
    const std::size_t since = engine::log::NextIndex();
    SecureStore store(dir_.Path(), SecureStore::KeyPlace::SecretService);
    EXPECT_TRUE(store.KeyInSecretService());
    EXPECT_TRUE(LoggedSince(since, "moved from the key file"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / SecureStore::kKeyFileName));
    // The value was encrypted under the file's key, so reading it after that file is gone shows
    // that the same key was moved, not a new one made.
    EXPECT_EQ(store.GetString("password"), kSecret);
}

}  // namespace
