/*
 * Tests the process-wide log: formatted lines with level and running index in memory, a narvo.log
 * file in the directory given to Init, masking of secrets, and silence on stdout. The log is
 * shared by all tests, so those that inspect lines take NextIndex first and read from there with
 * LinesSince. Those that read the file call Flush beforehand.
 */
#include "engine/log.h"

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

namespace log = engine::log;
using engine::testing::ReadFile;
using engine::testing::TempDir;

TEST(Log, RecordsLinesWithLevelsAndIndexes) {
    const std::size_t since = log::NextIndex();
    log::Info("Connecting...");
    // Numbered and plain placeholders both work; this one uses {0}, the next line {}.
    log::Warning("MessageTag {0}", 42);
    log::Error("command not found {}", "spin-x");
    const auto lines = log::LinesSince(since);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Connecting...");
    EXPECT_EQ(lines[1].text, "MessageTag 42");
    EXPECT_EQ(lines[2].text, "command not found spin-x");
    // Level names are C strings, so their text is compared and not their addresses.
    EXPECT_STREQ(log::LevelName(lines[0].level), "info");
    EXPECT_STREQ(log::LevelName(lines[1].level), "warning");
    EXPECT_STREQ(log::LevelName(lines[2].level), "error");
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].index, since + i);
    EXPECT_EQ(log::NextIndex(), since + 3);
    // An index at the end of the record is valid and gives an empty list.
    EXPECT_TRUE(log::LinesSince(log::NextIndex()).empty());
}

TEST(Log, SecretsAreMaskedInTheRecordAndTheFile) {
    TempDir dir;
    log::Init(dir.Path());
    const std::size_t since = log::NextIndex();
    log::Info(R"(answer {"token":"sesi-rahasia-1"})");
    log::Info("Connecting ws://h/ws?username=a&token=sesi-rahasia-2");
    // Ensures that both lines have reached the file before it is read below.
    log::Flush();
    const auto lines = log::LinesSince(since);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, R"(answer {"token":"***"})");
    EXPECT_EQ(lines[1].text, "Connecting ws://h/ws?username=a&token=***");
    const std::string file = ReadFile(dir / "narvo.log");
    EXPECT_NE(file.find("ws://h/ws?username=a&token=***"), std::string::npos);
    // Both secrets start with the same text, so one search covers the JSON form and the URL form.
    EXPECT_EQ(file.find("sesi-rahasia"), std::string::npos);
}

TEST(Log, InitAgainMovesTheFile) {
    TempDir first, second;
    log::Init(first.Path());
    log::Info("line for the first file");
    // The second Init redirects later lines; the first file keeps what it had and gets nothing
    // more.
    log::Init(second.Path());
    log::Info("line for the second file");
    log::Flush();
    EXPECT_EQ(ReadFile(first / "narvo.log").find("second file"), std::string::npos);
    EXPECT_NE(ReadFile(second / "narvo.log").find("line for the second file"), std::string::npos);
}

// stdout carries automation answers only: log lines go to stderr.
TEST(Log, NothingGoesToStdout) {
    TempDir dir;
    // Empties the stdout buffer first, or text from before the test would end up in the capture
    // file.
    std::fflush(stdout);
    // Keeps a second descriptor for the real stdout, which the later dup2 puts back.
    const int saved = dup(STDOUT_FILENO);
    FILE* capture = std::fopen((dir / "stdout").c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), STDOUT_FILENO);
    log::Info("to stderr only");
    log::Error("to stderr too");
    log::Flush();
    // Flushed while stdout still points to the capture file, so anything buffered during the
    // logging is caught and not printed after the switch back.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(capture);
    EXPECT_EQ(ReadFile(dir / "stdout"), "");
}

TEST(Log, ConcurrentWritersGetDistinctIndexes) {
    constexpr int kThreads = 4, kLines = 500;
    const std::size_t since = log::NextIndex();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) log::Info("thread {} line {}", t, i);
        });
    for (auto& th : threads) th.join();
    const auto lines = log::LinesSince(since);
    // 4 threads with 500 lines each must leave 2000 entries, so none is lost when threads write at
    // once.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::set<std::string> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].index, since + i);
        texts.insert(lines[i].text);
    }
    // Thread and line number make each text unique. A set as large as the list means no line was
    // doubled or overwritten by another.
    EXPECT_EQ(texts.size(), lines.size());
}

}  // namespace
