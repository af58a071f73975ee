#include "engine/base/private_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

using engine::WritePrivateFile;
using engine::testing::FilesBelow;
using engine::testing::ReadFile;
using engine::testing::TempDir;
using engine::testing::WriteFile;
namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(PrivateFile, NewAndReplacedFilesAreTheOwnersOnly) {
    TempDir tmp;
    const mode_t oldMask = umask(0277);  // a mask that would leave the owner without writing
    EXPECT_TRUE(WritePrivateFile(tmp / "new", "first"));
    umask(oldMask);
    EXPECT_EQ(ReadFile(tmp / "new"), "first");
    EXPECT_EQ(ModeOf(tmp / "new"), 0600u);

    WriteFile(tmp / "open", "old");
    ASSERT_EQ(chmod((tmp / "open").c_str(), 0644), 0);
    EXPECT_TRUE(WritePrivateFile(tmp / "open", std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadFile(tmp / "open"), std::string("new\0bytes", 9));
    EXPECT_EQ(ModeOf(tmp / "open"), 0600u);
    EXPECT_TRUE(WritePrivateFile(tmp / "open", ""));
    EXPECT_EQ(ReadFile(tmp / "open"), "");
    EXPECT_EQ(FilesBelow(tmp.Path()).size(), 2u) << "no temporary file stays";
}

TEST(PrivateFile, SymbolicLinksAreNeverWrittenThrough) {
    TempDir tmp;
    WriteFile(tmp / "target", "someone else's");
    // The file itself is a link: refused, the link and its target as they were.
    fs::create_symlink(tmp / "target", tmp / "token");
    EXPECT_FALSE(WritePrivateFile(tmp / "token", "secret"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(tmp / "token"));
    EXPECT_EQ(ReadFile(tmp / "target"), "someone else's");

    // A link waiting at the temporary file's name is removed, not followed.
    const std::string tmpName = tmp / ("key.tmp-" + std::to_string(getpid()));
    fs::create_symlink(tmp / "target", tmpName);
    EXPECT_TRUE(WritePrivateFile(tmp / "key", "secret"));
    EXPECT_EQ(ReadFile(tmp / "key"), "secret");
    EXPECT_EQ(ReadFile(tmp / "target"), "someone else's");
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmpName)));
}

TEST(PrivateFile, AFailedWriteLeavesTheOldContent) {
    TempDir tmp;
    const std::string path = tmp / "pending";
    ASSERT_TRUE(WritePrivateFile(path, "old content"));

    struct Case {
        const char* name;
        void (*arrange)(const std::string& path);
        void (*undo)(const std::string& path);
    };
    const Case cases[] = {
        // The disk takes only part of the bytes (a file size limit stands in for a full disk).
        {"write cut short",
         [](const std::string&) {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{};
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 4;
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         [](const std::string&) {
             rlimit limit{};
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = limit.rlim_max;
             setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
        // The temporary file's name is taken by something that cannot be removed.
        {"temporary name taken",
         [](const std::string& path) {
             fs::create_directory(path + ".tmp-" + std::to_string(getpid()));
             WriteFile(path + ".tmp-" + std::to_string(getpid()) + "/x", "");
         },
         [](const std::string& path) {
             fs::remove_all(path + ".tmp-" + std::to_string(getpid()));
         }},
    };
    for (const auto& c : cases) {
        c.arrange(path);
        const bool written = WritePrivateFile(path, std::string(4096, 'n'));
        c.undo(path);
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(ReadFile(path), "old content") << c.name;
        EXPECT_EQ(FilesBelow(tmp.Path()).size(), 1u) << c.name;
    }

    // A path that is a directory, or in a directory that does not exist, is refused.
    fs::create_directory(tmp / "dir");
    EXPECT_FALSE(WritePrivateFile(tmp / "dir", "x"));
    EXPECT_TRUE(fs::is_directory(tmp / "dir"));
    EXPECT_FALSE(WritePrivateFile(tmp / "missing/file", "x"));
}

// What a library then opens and writes itself: made to exist with mode 0600, its content kept.
TEST(PrivateFile, EnsureCreatesAndTightensAndRefusesLinks) {
    TempDir tmp;
    const mode_t old = umask(0);
    EXPECT_TRUE(engine::EnsurePrivateFile(tmp / "new"));
    WriteFile(tmp / "open", "kept");
    chmod((tmp / "open").c_str(), 0666);
    EXPECT_TRUE(engine::EnsurePrivateFile(tmp / "open"));
    umask(old);
    EXPECT_EQ(ModeOf(tmp / "new"), 0600u);
    EXPECT_EQ(ModeOf(tmp / "open"), 0600u);
    EXPECT_EQ(ReadFile(tmp / "open"), "kept");
    EXPECT_FALSE(engine::EnsurePrivateFile(tmp / "missing/file"));

    WriteFile(tmp / "target", "someone else's");
    chmod((tmp / "target").c_str(), 0644);
    fs::create_symlink(tmp / "target", tmp / "link");
    EXPECT_FALSE(engine::EnsurePrivateFile(tmp / "link"));
    EXPECT_EQ(ModeOf(tmp / "target"), 0644u);
}

}  // namespace
