/*
 * Exercises the platform layer against real directories, environment variables and child
 * processes. Its headless flag, URL opener, list of opened addresses and quit flag belong to the
 * whole process. Tests therefore set the state they need first, and those that leave headless mode
 * return to it and to the xdg-open opener before they finish. Results are read from return values,
 * from the recorded addresses, from events and from log lines written since a noted index.
 */
#include "engine/base/platform.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/base/log.h"
#include "temp_dir.h"

namespace {

namespace platform = engine::platform;
using engine::testing::LoggedSince;
using engine::testing::TempDir;

// Returns only the permission bits, without the file type. If stat fails, the test is marked as
// failed and the zeroed struct gives 0.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(Platform, VersionNameIsTheProjectVersion) {
    EXPECT_EQ(platform::VersionName(), NARVO_EXPECTED_VERSION);
}

TEST(Platform, SetDataDirCreatesMissingDirectoriesPrivately) {
    TempDir tmp;
    const std::string dir = tmp / "a/b/narvo";
    ASSERT_TRUE(platform::SetDataDir(dir));
    EXPECT_EQ(platform::DataDir(), dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(ModeOf(dir), 0700u);
    // Parents created on the way must be private too, not just the last directory.
    EXPECT_EQ(ModeOf(tmp / "a"), 0700u);
}

// A data directory made by someone else (`mkdir -p` under umask 022, as `make run` did) is
// tightened to 0700 when the client takes it, with one log line.
TEST(Platform, SetDataDirTightensAnOpenDirectory) {
    TempDir tmp;
    const std::string dir = tmp / "client";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    // mkdir's mode is reduced by the umask, so chmod makes sure the directory really starts at
    // 0755.
    chmod(dir.c_str(), 0755);
    const std::size_t since = engine::log::NextIndex();
    ASSERT_TRUE(platform::SetDataDir(dir));
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_TRUE(LoggedSince(since, "now 0700"));
    // Taking a directory that is already 0700 must succeed as well and leave the mode alone.
    ASSERT_TRUE(platform::SetDataDir(dir));
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST(Platform, SetDataDirOnAFileFailsWithALogLine) {
    TempDir tmp;
    engine::testing::WriteFile(tmp / "file", "x");
    const std::size_t since = engine::log::NextIndex();
    // A regular file stands where a parent directory is needed, so creation fails even for root,
    // which a permission-based setup would not ensure.
    EXPECT_FALSE(platform::SetDataDir(tmp / "file/narvo"));
    EXPECT_TRUE(LoggedSince(since, "data directory not created"));
}

// One environment and the directory expected from it. The expected part is appended to the
// temporary directory, which serves as HOME.
struct DirCase {
    const char* name;
    const char* xdg;  // nullptr: unset
    const char* expectedBelowTmp;
};
void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }

class PlatformDefaultDataDir : public ::testing::TestWithParam<DirCase> {};

TEST_P(PlatformDefaultDataDir, FollowsTheEnvironment) {
    TempDir tmp;
    const char* oldHome = std::getenv("HOME");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copies the values, because setenv may invalidate the pointers getenv returned. After that
    // the old pointers only tell whether a variable was set.
    std::string savedHome = oldHome ? oldHome : "", savedXdg = oldXdg ? oldXdg : "";
    setenv("HOME", tmp.Path().c_str(), 1);
    if (GetParam().xdg == nullptr) {
        unsetenv("XDG_DATA_HOME");
    } else if (GetParam().xdg[0] == '/') {
        // An absolute value is moved below the temporary directory: /xdg becomes <tmp>/xdg, and
        // the expected result is <tmp>/xdg/narvo.
        setenv("XDG_DATA_HOME", (tmp.Path() + GetParam().xdg).c_str(), 1);
    } else {
        // A relative value goes in unchanged; it must be ignored in favour of .local/share under
        // HOME.
        setenv("XDG_DATA_HOME", GetParam().xdg, 1);
    }
    const std::string dir = platform::DefaultDataDir();
    // Restored before the check, and a variable that was unset becomes unset again, not empty.
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dir, tmp.Path() + GetParam().expectedBelowTmp);
}

INSTANTIATE_TEST_SUITE_P(Table, PlatformDefaultDataDir,
                         ::testing::Values(DirCase{"XdgDataHome", "/xdg", "/xdg/narvo"},
                                           DirCase{"NoXdgDataHome", nullptr, "/.local/share/narvo"},
                                           DirCase{"RelativeXdgIgnored", "relative/dir",
                                                   "/.local/share/narvo"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UrlCase {
    const char* url;
    bool accepted;
};
// Replaces everything but letters and digits with an underscore, so a row with a newline cannot
// break up the test output. The cast is needed because isalnum is undefined for negative char
// values.
void PrintTo(const UrlCase& c, std::ostream* os) {
    for (const char* p = c.url; *p; ++p)
        *os << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class PlatformOpenUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(PlatformOpenUrl, HeadlessRecordsOnlyAcceptableAddresses) {
    // In headless mode an accepted address is only recorded and no program starts, so the table
    // can hold real schemes.
    platform::SetHeadless(true);
    platform::ClearOpenedUrls();
    const std::size_t since = engine::log::NextIndex();
    EXPECT_EQ(platform::OpenURL(GetParam().url), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(platform::OpenedUrls(), std::vector<std::string>{GetParam().url});
    } else {
        EXPECT_TRUE(platform::OpenedUrls().empty());
        EXPECT_TRUE(LoggedSince(since, "OpenURL refused"));
    }
}

// The scheme decides first, in either letter case; file, javascript and texts without a scheme are
// refused. A known scheme is not enough: https: with nothing after it, a space or a newline also
// leads to refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformOpenUrl,
    ::testing::Values(UrlCase{"https://www.instagram.com/narvo.game/", true},
                      UrlCase{"http://127.0.0.1:8080/x?a=1&b=2", true},
                      UrlCase{"https://wa.me/6281234567890?text=Halo", true},
                      UrlCase{"whatsapp://send?phone=6281234567890", true},
                      UrlCase{"market://details?id=com.narvo", true},
                      UrlCase{"mailto:cs@example.com", true}, UrlCase{"HTTPS://EXAMPLE.COM", true},
                      UrlCase{"", false}, UrlCase{"www.example.com", false},
                      UrlCase{"/etc/passwd", false}, UrlCase{"--help", false},
                      UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                      UrlCase{"https:", false}, UrlCase{"https://example.com/a b", false},
                      UrlCase{"https://example.com/\nx", false}));

TEST(Platform, OpenedUrlsKeepsEveryAddressInOrder) {
    platform::SetHeadless(true);
    platform::ClearOpenedUrls();
    platform::OpenURL("https://a.example/");
    // A refused address in the middle must leave no entry between its neighbours.
    platform::OpenURL("ftp://refused.example/");
    platform::OpenURL("https://b.example/");
    EXPECT_EQ(platform::OpenedUrls(),
              (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
}

// Not headless, the opener runs with the address as one argument: shell syntax in it stays text.
TEST(Platform, OpenUrlPassesTheAddressAsOneArgumentWithoutAShell) {
    TempDir tmp;
    const std::string script = tmp / "opener";
    const std::string out = tmp / "argv";
    // The script writes its argument count and then each argument, all followed by a bar. It
    // writes to a .tmp name and renames it, so once the output file exists it is complete.
    engine::testing::WriteFile(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out +
                                           ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    platform::SetHeadless(false);
    platform::SetUrlOpener(script);
    platform::ClearOpenedUrls();
    const std::string url = "https://x.example/?q=$(touch%20pwned);`id`&a='b'";
    EXPECT_TRUE(platform::OpenURL(url));
    // Put back before the checks, so a failure below does not leave the script as opener for later
    // tests.
    platform::SetUrlOpener("xdg-open");
    platform::SetHeadless(true);
    EXPECT_EQ(platform::OpenedUrls(), std::vector<std::string>{url});

    // The opener is not waited for; wait here until it has written its arguments.
    for (int i = 0; i < 3000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above gives up after 3000 rounds of 10 ms, about 30 seconds. A leading 1 means that
    // the whole address arrived as a single argument.
    EXPECT_EQ(engine::testing::ReadFile(out), "1|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(tmp / "pwned"));
}

TEST(Platform, MissingOpenerIsLoggedNotFatal) {
    TempDir tmp;
    platform::SetHeadless(false);
    platform::SetUrlOpener(tmp / "no-such-opener");
    const std::size_t since = engine::log::NextIndex();
    // The address itself is acceptable; false here comes from the opener that does not exist.
    EXPECT_FALSE(platform::OpenURL("https://example.com/"));
    platform::SetUrlOpener("xdg-open");
    platform::SetHeadless(true);
    EXPECT_TRUE(LoggedSince(since, "opener not found"));
}

TEST(Platform, AnAddressNoProgramOpensGoesToTheUnopenedHandler) {
    TempDir tmp;
    std::vector<std::string> unopened;
    // The handler holds a reference to the local vector, so it has to be removed before the test
    // returns.
    platform::SetUnopenedUrlHandler([&](const std::string& url) { unopened.push_back(url); });
    platform::SetHeadless(false);
    platform::SetUrlOpener(tmp / "no-such-opener");
    EXPECT_FALSE(platform::OpenURL("https://example.com/a"));
    EXPECT_FALSE(platform::OpenURL("javascript:alert(1)"));  // refused: never handed on
    platform::SetUrlOpener("xdg-open");
    platform::SetHeadless(true);
    EXPECT_TRUE(platform::OpenURL("https://example.com/b"));  // headless records only
    platform::SetUnopenedUrlHandler(nullptr);
    EXPECT_EQ(unopened, std::vector<std::string>{"https://example.com/a"});
}

TEST(Platform, QuitSetsTheFlagAndRaisesOnQuitOnce) {
    // The quit flag outlives a test, so it is cleared first, and cleared again at the end so that
    // later tests do not see a requested quit.
    platform::ResetQuit();
    int raised = 0;
    auto sub = platform::OnQuit().Subscribe([&] { ++raised; });
    EXPECT_FALSE(platform::QuitRequested());
    platform::Quit();
    platform::Quit();
    EXPECT_TRUE(platform::QuitRequested());
    // Only the first of the two Quit calls may raise the event.
    EXPECT_EQ(raised, 1);
    platform::ResetQuit();
    EXPECT_FALSE(platform::QuitRequested());
}

TEST(Platform, FocusChangesReachSubscribers) {
    std::vector<bool> seen;
    auto sub = platform::OnApplicationFocus().Subscribe([&](bool f) { seen.push_back(f); });
    platform::RaiseFocus(false);
    EXPECT_FALSE(platform::HasFocus());
    // Ends with focus regained, so later tests do not start without it.
    platform::RaiseFocus(true);
    EXPECT_TRUE(platform::HasFocus());
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

}  // namespace
