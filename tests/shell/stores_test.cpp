/*
 * Checks that sound settings and credentials survive on disk as intended. The fixture opens a
 * key-value store and a secure store in one temporary directory; SettingSO works on the first and
 * UserCredentialSO on the second, each attached through UseStore before use. Reopening the stores,
 * or opening another on the same directory, shows what was really written, and a raw scan of the
 * files shows what must not be readable there.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

#include "engine/base/kv_store.h"
#include "engine/base/secure_store.h"
#include "shell/setting_so.h"
#include "shell/user_credential_so.h"

namespace Trelvani {
namespace {

class StoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        ASSERT_FALSE(dir_.empty());
        OpenStores();
    }
    // The stores are closed here, before the members are destroyed and tmp_ goes with them.
    void TearDown() override {
        kv_.reset();
        secure_.reset();
    }
    // Both stores are closed before either is reopened. Assigning directly would construct the new
    // store while the old one still had the same files open.
    void OpenStores() {
        kv_.reset();
        secure_.reset();
        kv_ = std::make_unique<engine::KeyValueStore>(dir_ + "/prefs.sqlite3");
        secure_ = std::make_unique<engine::SecureStore>(dir_);
    }
    // Joins the raw bytes of the files directly in the directory, so one search covers both
    // stores. Subdirectories are not descended into.
    std::string AllFileBytes() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    narvo::test::TempDir tmp_{"narvo-shell-stores-"};
    std::string dir_;
    std::unique_ptr<engine::KeyValueStore> kv_;
    std::unique_ptr<engine::SecureStore> secure_;
};

TEST_F(StoresTest, SoundSwitchesReadOnWhenAbsentAndOffForAnyOtherValue) {
    SettingSO setting;
    setting.UseStore(kv_.get());
    setting.LoadSetting();
    EXPECT_TRUE(setting.Sfx());
    EXPECT_TRUE(setting.Bgm());

    // 2 is neither of the values SaveSfx and SaveBgm write; only 1 may read as on.
    kv_->SetInt("sfx", 2);
    kv_->SetInt("bgm", 0);
    setting.LoadSetting();
    EXPECT_FALSE(setting.Sfx());
    EXPECT_FALSE(setting.Bgm());

    kv_->SetString("sfx", "1");  // a text where an int belongs reads as the default
    setting.LoadSetting();
    EXPECT_TRUE(setting.Sfx());
}

TEST_F(StoresTest, SavingASwitchRaisesOnceAndPersists) {
    SettingSO setting;
    setting.UseStore(kv_.get());
    setting.LoadSetting();
    int raised = 0;
    auto sub = setting.OnSettingChanged.Subscribe([&] { ++raised; });
    setting.SaveSfx(false);
    EXPECT_EQ(raised, 1);
    // The fallback 1 differs from the expected 0, so a key that was never written fails here; the
    // 7 below does the same for bgm.
    EXPECT_EQ(kv_->GetInt("sfx", 1), 0);
    setting.SaveBgm(true);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(kv_->GetInt("bgm", 7), 1);

    kv_->Save();
    OpenStores();
    SettingSO again;
    again.UseStore(kv_.get());
    again.LoadSetting();
    EXPECT_FALSE(again.Sfx());
    EXPECT_TRUE(again.Bgm());
}

TEST_F(StoresTest, CredentialsAreLowerCasedSealedAndSurviveAReopen) {
    UserCredentialSO credential;
    credential.UseStore(secure_.get());
    credential.SaveCredential("PlayerOne", "Rahasia-XyZ-1234");
    credential.SetToken("tok-777");
    // Only the user name is lower-cased; the password keeps its capitals.
    EXPECT_EQ(credential.username, "playerone");
    EXPECT_EQ(credential.password, "Rahasia-XyZ-1234");

    // SaveCredential flushes at once: a fresh store sees the pair without any further Save().
    UserCredentialSO fresh;
    // A second store on the same directory, opened while secure_ still is, so the pair can only
    // have come from disk.
    engine::SecureStore reopened(dir_);
    fresh.UseStore(&reopened);
    auto [user, pass] = fresh.LoadCredential();
    EXPECT_EQ(user, "playerone");
    EXPECT_EQ(pass, "Rahasia-XyZ-1234");
    EXPECT_TRUE(fresh.username.empty()) << "loading does not fill the fields";

    const std::string bytes = AllFileBytes();
    EXPECT_EQ(bytes.find("Rahasia-XyZ-1234"), std::string::npos) << "password readable on disk";
    EXPECT_EQ(bytes.find("playerone"), std::string::npos) << "user name readable on disk";
    EXPECT_EQ(bytes.find("tok-777"), std::string::npos) << "token persisted";
    EXPECT_FALSE(kv_->HasKey("password"));
    EXPECT_FALSE(kv_->HasKey("username"));
}

TEST_F(StoresTest, ResetLeavesEmptyTextsAndNoToken) {
    UserCredentialSO credential;
    credential.UseStore(secure_.get());
    // Nothing saved yet reads the same as after a reset: two empty texts, no error.
    EXPECT_EQ(credential.LoadCredential(), std::make_pair(std::string(), std::string()));
    credential.SaveCredential("budi", "sandi1234");
    credential.SetToken("t");
    credential.ResetCredential();
    EXPECT_EQ(credential.LoadCredential(), std::make_pair(std::string(), std::string()));
    EXPECT_TRUE(credential.token.empty());
    EXPECT_TRUE(credential.username.empty());
}

}  // namespace
}  // namespace Trelvani
