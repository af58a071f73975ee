// What keeps the log's files bounded under a flood of lines: the size cap with its rotation, and
// the limit on identical repeated lines with its report of how many were dropped.
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "temp_dir.h"

namespace {

namespace log = engine::log;
using engine::testing::FilesBelow;
using engine::testing::ReadFile;
using engine::testing::TempDir;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Lines written as the file would show them ("] [info] text\n"), and the sum of the counts of
// the reports of dropped repeats of that text.
struct Seen {
    std::size_t written = 0;
    std::size_t dropped = 0;
};
Seen SeenInFile(const std::string& file, const std::string& level, const std::string& text) {
    Seen s;
    s.written = Count(file, "] [" + level + "] " + text + "\n");
    const std::string quoted =
        std::regex_replace(text, std::regex(R"([()\[\].*+?^$|{}\\])"), R"(\$&)");
    const std::regex report("\\] \\[" + level +
                            "\\] dropped ([0-9]+) repeats of this line: " + quoted + "\n");
    for (std::sregex_iterator it(file.begin(), file.end(), report), end; it != end; ++it)
        s.dropped += std::stoul((*it)[1].str());
    return s;
}

TEST(LogLimits, TheFilesAreCutAtTheirSizeAndTheOldestGoes) {
    TempDir dir;
    constexpr std::size_t kCap = 64 * 1024;
    log::Init(dir.Path(), kCap, 2);
    const std::string padding(200, 'p');
    constexpr int kLines = 4000;  // about 900 KB: many times the three files together
    for (int i = 0; i < kLines; ++i) log::Info("flood line {} {}", i, padding);
    log::Flush();

    const auto files = FilesBelow(dir.Path());
    EXPECT_EQ(files.size(), 3u) << "narvo.log and two cut-off files";
    std::size_t total = 0;
    for (const char* name : {"narvo.log", "narvo.1.log", "narvo.2.log"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir / name).c_str(), &st), 0) << name;
        EXPECT_LE(static_cast<std::size_t>(st.st_size), kCap) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name << " is private";
        total += static_cast<std::size_t>(st.st_size);
    }
    EXPECT_GT(total, 2 * kCap) << "the cap cuts, it does not empty";
    // The newest lines are in narvo.log, the ones before in narvo.1.log; the oldest are gone.
    const std::string newest = ReadFile(dir / "narvo.log");
    EXPECT_NE(newest.find("flood line " + std::to_string(kLines - 1) + " "), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "narvo.2.log").find("flood line 0 "), std::string::npos);
    const std::string older = ReadFile(dir / "narvo.1.log");
    const auto firstNewest = std::stoi(newest.substr(newest.find("flood line ") + 11));
    EXPECT_NE(older.find("flood line " + std::to_string(firstNewest - 1) + " "), std::string::npos)
        << "the cut loses no line between the files";
}

TEST(LogLimits, AFileLeftBigByAnEarlierRunIsCutAtTheFirstLine) {
    TempDir dir;
    engine::testing::WriteFile(dir / "narvo.log", std::string(100 * 1024, 'o') + "\n");
    log::Init(dir.Path(), 64 * 1024, 1);
    log::Info("first line of this run");
    log::Flush();
    EXPECT_EQ(ReadFile(dir / "narvo.log").find("oooo"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "narvo.log").find("first line of this run"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "narvo.1.log").size(), 100u * 1024 + 1);
}

// A frame flood's per-frame lines: each written up to the limit, the rest counted and reported
// with their number; every line is still in the in-memory record, and a line that is not repeated
// is never held back.
TEST(LogLimits, RepeatedLinesAreWrittenUpToTheLimitAndTheDroppedOnesCounted) {
    TempDir dir;
    log::Init(dir.Path());
    const std::size_t since = log::NextIndex();
    constexpr int kFrames = 20000;
    for (int i = 0; i < kFrames; ++i) {
        log::Info("Message received (96 bytes)");
        log::Info("MessageTag {0}", 4);
        log::Warning("command not found {}", "flood-x");
        if (i % 100 == 0) log::Info("a line of its own {}", i);
    }
    log::Flush();
    const std::string file = ReadFile(dir / "narvo.log");

    struct Case {
        const char* level;
        const char* text;
    };
    for (const Case& c : {Case{"info", "Message received (96 bytes)"}, Case{"info", "MessageTag 4"},
                          Case{"warning", "command not found flood-x"}}) {
        const std::string plain = c.text;
        const Seen s = SeenInFile(file, c.level, c.text);
        EXPECT_GE(s.written, log::kRepeatsPerWindow) << plain;
        // The flood takes far less than a few windows.
        EXPECT_LE(s.written, 4 * log::kRepeatsPerWindow) << plain;
        EXPECT_EQ(s.written + s.dropped, static_cast<std::size_t>(kFrames))
            << plain << ": every line written or counted";
    }
    for (int i = 0; i < kFrames; i += 100)
        EXPECT_NE(file.find("a line of its own " + std::to_string(i) + "\n"), std::string::npos);
    EXPECT_LT(file.size(), 64u * 1024) << "a few kilobytes for 60,000 repeated lines";
    EXPECT_EQ(log::NextIndex() - since, static_cast<std::size_t>(kFrames * 3 + kFrames / 100))
        << "every line went to the record";
}

// When the flood stops, the report of the last window comes with the once-per-frame flush a
// window later, and the same line is written again in a new window.
TEST(LogLimits, TheReportFollowsAtTheNextFrameAndANewWindowWritesTheLineAgain) {
    TempDir dir;
    log::Init(dir.Path());
    log::Flush();
    const int kLines = static_cast<int>(log::kRepeatsPerWindow) + 30;
    // Started right after a window turned, so that all of them fall into one.
    std::this_thread::sleep_for(std::chrono::milliseconds(log::kRepeatWindowMs + 50));
    log::FlushIfDue();
    for (int i = 0; i < kLines; ++i) log::Info("spin result shown");
    std::this_thread::sleep_for(std::chrono::milliseconds(log::kRepeatWindowMs + 50));
    log::FlushIfDue();
    std::string file = ReadFile(dir / "narvo.log");
    EXPECT_EQ(Count(file, "] [info] spin result shown\n"), log::kRepeatsPerWindow);
    EXPECT_EQ(Count(file, "] [info] dropped 30 repeats of this line: spin result shown\n"), 1u);

    log::Info("spin result shown");
    log::Flush();
    file = ReadFile(dir / "narvo.log");
    EXPECT_EQ(Count(file, "] [info] spin result shown\n"), log::kRepeatsPerWindow + 1);
}

}  // namespace
