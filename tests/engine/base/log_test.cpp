/*
 * Drives the log and compares what reaches its in-memory record, its narvo.log file and the
 * console. The record is shared by the whole process, so a test that counts its own lines takes
 * NextIndex() first and reads LinesSince() from there. A test that reads the file points Init at a
 * temporary directory, logs, and calls Flush before reading. Console tests swap a standard
 * descriptor for a file and put it back. The full-disk test runs in a forked child, so its limits
 * end with that process.
 */
#include "engine/base/log.h"

#include <csignal>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

namespace log = engine::log;
using engine::testing::ReadFile;
using engine::testing::TempDir;

TEST(Log, RecordsLinesWithLevelsAndIndexes) {
    const std::size_t since = log::NextIndex();
    log::Info("Connecting...");
    log::Warning("MessageTag {0}", 42);
    log::Error("command not found {}", "spin-x");
    const auto lines = log::LinesSince(since);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Connecting...");
    EXPECT_EQ(lines[1].text, "MessageTag 42");
    EXPECT_EQ(lines[2].text, "command not found spin-x");
    EXPECT_STREQ(log::LevelName(lines[0].level), "info");
    EXPECT_STREQ(log::LevelName(lines[1].level), "warning");
    EXPECT_STREQ(log::LevelName(lines[2].level), "error");
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].index, since + i);
    EXPECT_EQ(log::NextIndex(), since + 3);
    // NextIndex() is one past the newest line, so asking from it yields an empty list.
    EXPECT_TRUE(log::LinesSince(log::NextIndex()).empty());
}

TEST(Log, SecretsAreMaskedInTheRecordAndTheFile) {
    TempDir dir;
    log::Init(dir.Path());
    const std::size_t since = log::NextIndex();
    log::Info(R"(answer {"token":"sesi-rahasia-1"})");
    // The same masking has to work on a URL query as on JSON, and the other parameter, username,
    // must stay readable.
    log::Info("Connecting ws://h/ws?username=a&token=sesi-rahasia-2");
    log::Flush();
    const auto lines = log::LinesSince(since);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, R"(answer {"token":"***"})");
    EXPECT_EQ(lines[1].text, "Connecting ws://h/ws?username=a&token=***");
    const std::string file = ReadFile(dir / "narvo.log");
    EXPECT_NE(file.find("ws://h/ws?username=a&token=***"), std::string::npos);
    // Both secrets start with this text, so one search covers the JSON line and the URL line.
    EXPECT_EQ(file.find("sesi-rahasia"), std::string::npos);
}

TEST(Log, InitAgainMovesTheFile) {
    TempDir first, second;
    log::Init(first.Path());
    log::Info("line for the first file");
    log::Init(second.Path());
    log::Info("line for the second file");
    log::Flush();
    // Both lines are logged before the single Flush, so this also shows that a line logged after
    // the second Init never lands in the first file.
    EXPECT_EQ(ReadFile(first / "narvo.log").find("second file"), std::string::npos);
    EXPECT_NE(ReadFile(second / "narvo.log").find("line for the second file"), std::string::npos);
}

// stdout carries automation answers only: log lines go to stderr.
TEST(Log, NothingGoesToStdout) {
    TempDir dir;
    // Empties the stdio buffer while descriptor 1 still leads to the real output. Text the test
    // runner had buffered would otherwise end up in the capture and fail the comparison.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* capture = std::fopen((dir / "stdout").c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), STDOUT_FILENO);
    log::Info("to stderr only");
    log::Error("to stderr too");
    log::Flush();
    // Must come before the descriptor is restored: anything still buffered in stdout has to land
    // in the capture, or the test would miss it.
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
    // 4 threads of 500 lines give 2000, and all must still be in the record, so this test needs
    // kRecordLines to be at least 2000.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::set<std::string> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].index, since + i);
        texts.insert(lines[i].text);
    }
    // Each thread and line pair makes a different text. The set drops duplicates, so equal sizes
    // mean that no line was recorded twice in place of another.
    EXPECT_EQ(texts.size(), lines.size());
}

}  // namespace

namespace {

// One row of the table: raw input, the exact line expected from it, and a name shown when the
// comparison fails.
struct SanitizeCase {
    const char* name;
    std::string in;
    std::string out;
};

// Control characters must come out as visible escapes: a newline turns into a backslash and an n.
// Each byte of a malformed UTF-8 sequence turns into its own U+FFFD (ef bf bd), so the two bytes
// of a truncated sequence give two. The Controls row passes its length, 12, because the text holds
// a zero byte. Literals are split after hex escapes because a following letter such as b would be
// read as another hex digit.
TEST(Log, LinesAreSanitized) {
    const std::vector<SanitizeCase> cases = {
        {"PlainKept", "Connecting... ünïcødé 🎰", "Connecting... ünïcødé 🎰"},
        {"ForgedLine", "answer\n[12:00:00.000] [error] FORGED LINE",
         "answer\\n[12:00:00.000] [error] FORGED LINE"},
        {"Controls", std::string("a\r\tb\0c\x1b[31m\x7f", 12), "a\\r\\tb\\x00c\\x1b[31m\\x7f"},
        {"C1AndLineSeparators",
         "a\xc2\x85"
         "b\xe2\x80\xa8"
         "c",
         "a\\u0085b\\u2028c"},
        {"InvalidUtf8Replaced",
         "a\xff"
         "b\xc3"
         "c\xe0\x80\xaf"
         "d\xed\xa0\x80"
         "e\xf4\x90\x80\x80",
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"
         "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "d\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "e\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"TruncatedSequenceAtEnd", "ok\xe2\x82", "ok\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) EXPECT_EQ(log::SanitizeLine(c.in), c.out) << c.name;
}

TEST(Log, LongLinesAreCutWithAMarkerAndNeverSplitACharacter) {
    // The é takes two bytes and starts at the last byte under the cap, so it cannot fit whole. The
    // cut drops it entirely and keeps kMaxLineBytes - 1 bytes. The marker gives the full input
    // size, here kMaxLineBytes + 5, and is added on top of the cap.
    const std::string longText = std::string(log::kMaxLineBytes - 1, 'x') + "é" + "tail";
    const std::string cut = log::SanitizeLine(longText);
    EXPECT_EQ(cut, std::string(log::kMaxLineBytes - 1, 'x') +
                       " [cut: " + std::to_string(longText.size()) + " bytes in all]");
    // A cut inside a run of plain characters keeps exactly the cap.
    EXPECT_EQ(log::SanitizeLine(std::string(log::kMaxLineBytes + 10, 'y')),
              std::string(log::kMaxLineBytes, 'y') +
                  " [cut: " + std::to_string(log::kMaxLineBytes + 10) + " bytes in all]");
    // Escapes count against the cap too.
    const std::string escaped = log::SanitizeLine(std::string(5000, '\n'));
    // 5000 newlines would grow to 10000 bytes of escapes. The last escape kept starts two bytes
    // before the cap, so the kept part fills the cap exactly, while the marker still counts the
    // 5000 input bytes.
    EXPECT_EQ(escaped.find("\\n [cut: 5000 bytes in all]"), log::kMaxLineBytes - 2);
}

// A peer's 10 MB RPC answer with a forged line, a control sequence, invalid UTF-8 and a secret
// becomes one short line of valid UTF-8 in the record and in the file.
TEST(Log, HostileTextStaysOneBoundedLine) {
    TempDir dir;
    log::Init(dir.Path());
    const std::size_t since = log::NextIndex();
    std::string answer = R"(rpc {"token":"sesi-rahasia","x":")" +
                         std::string("\n[2027-01-01 00:00:00.000] [error] FORGED LINE\xff\x1b[2J") +
                         std::string(10 * 1024 * 1024, 'A') + "\"}";
    log::Info(answer);
    log::Info("after");
    log::Flush();
    const auto lines = log::LinesSince(since);
    ASSERT_EQ(lines.size(), 2u);
    // The 64 bytes leave room for the cut marker, which comes after the capped text.
    EXPECT_LE(lines[0].text.size(), log::kMaxLineBytes + 64);
    // The marker counts the caller's text before masking; replacing the 12-byte token with three
    // asterisks does not change the number.
    EXPECT_NE(lines[0].text.find("[cut: " + std::to_string(answer.size()) + " bytes in all]"),
              std::string::npos);
    EXPECT_EQ(lines[0].text.find('\n'), std::string::npos);
    EXPECT_EQ(lines[0].text.find("sesi-rahasia"), std::string::npos);
    const std::string file = ReadFile(dir / "narvo.log");
    // A loose bound: two lines at the cap plus room for their time, level and marker. It would
    // fail at once if the 10 MB reached the file.
    EXPECT_LT(file.size(), 2 * log::kMaxLineBytes + 512);
    EXPECT_EQ(file.find("sesi-rahasia"), std::string::npos);
    EXPECT_EQ(file.find('\x1b'), std::string::npos);
    EXPECT_EQ(file.find('\xff'), std::string::npos);
    std::size_t newlines = 0;
    for (char c : file) newlines += c == '\n';
    // Two messages, two line ends: the newline inside the answer did not start a line of its own.
    EXPECT_EQ(newlines, 2u);
}

TEST(Log, RecordIsBoundedInBytes) {
    const std::string line(log::kMaxLineBytes, 'r');
    // Writes twice the bytes the record may hold, so the oldest lines have to be dropped.
    for (std::size_t i = 0; i < 2 * log::kRecordBytes / line.size(); ++i) log::Info(line);
    std::size_t bytes = 0;
    const auto lines = log::LinesSince(0);
    for (const auto& l : lines) bytes += l.text.size();
    EXPECT_LE(bytes, log::kRecordBytes);
    // The lower bound keeps the record from dropping too much: it may stay at most two full lines
    // below its limit.
    EXPECT_GE(bytes, log::kRecordBytes - 2 * line.size());
    EXPECT_EQ(lines.back().index + 1, log::NextIndex());
}

// Past its line count the record holds the newest kRecordLines lines, in order, whatever mix of
// short and long lines went round it.
TEST(Log, RecordKeepsTheNewestLinesInOrder) {
    // Twice the capacity plus 7, so the count does not end on a multiple of the capacity and a
    // wrong starting point would show.
    const std::size_t total = log::kRecordLines * 2 + 7;
    for (std::size_t i = 0; i < total; ++i)
        log::Info("ring line {} {}", i, std::string(i % 3 == 0 ? 300 : 1, 'q'));
    const auto lines = log::LinesSince(0);
    ASSERT_EQ(lines.size(), log::kRecordLines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Maps a position in the record to the number of the logged line: the oldest one kept, k =
        // 0, is line kRecordLines + 7.
        const std::size_t i = total - log::kRecordLines + k;
        EXPECT_EQ(lines[k].text,
                  fmt::format("ring line {} {}", i, std::string(i % 3 == 0 ? 300 : 1, 'q')));
        if (k > 0) {
            EXPECT_EQ(lines[k].index, lines[k - 1].index + 1);
        }
    }
}

// The console and the file get the same line, the file's with the date in front.
TEST(Log, ConsoleAndFileWriteTheSameLine) {
    TempDir dir;
    log::Flush();  // what earlier lines left (reports of repeats) goes to the earlier file
    log::Init(dir.Path());
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* capture = std::fopen((dir / "stderr").c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), STDERR_FILENO);
    log::Info("same line on both");
    log::Warning("and a warning");
    // Has to run while stderr still points at the capture, so that pending console lines arrive
    // there.
    log::Flush();
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    const std::string console = ReadFile(dir / "stderr");
    const std::string file = ReadFile(dir / "narvo.log");
    const std::regex consoleLine(R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[info\] same line on both\n)"
                                 R"(\[\d\d:\d\d:\d\d\.\d{3}\] \[warning\] and a warning\n)");
    // regex_match must cover the whole text, so an extra line in the console output fails the test
    // as well.
    EXPECT_TRUE(std::regex_match(console, consoleLine)) << console;
    const std::regex fileLine(
        R"(\[\d{4}-\d\d-\d\d (\d\d:\d\d:\d\d\.\d{3})\] \[info\] same line on both\n)"
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[warning\] and a warning\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(file, m, fileLine)) << file;
    // Skips the opening bracket and takes the 12 characters of HH:MM:SS.mmm; the group holds the
    // same part of the file's line, after the date.
    EXPECT_EQ(console.substr(1, 12), m[1].str()) << "one time for both sinks";
}

}  // namespace

namespace {

// A log file on a full disk (the file size limit stands in for it) is reported once; logging
// goes on into the record. The child reports through its exit code.
TEST(Log, FullDiskIsReportedOnceAndLoggingGoesOn) {
    TempDir dir;
    // The signal setting and the lowered hard limit apply to a whole process, and an unprivileged
    // process cannot raise a hard limit again, so a child takes them on.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        log::Init(dir.Path());
        log::Info("before the disk filled");
        log::Flush();
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write fails with an error that the log can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct stat st {};
        stat((dir / "narvo.log").c_str(), &st);
        // The limit equals the present file size, so the next appended byte already fails. This
        // relies on the Flush above having put the first line into the file.
        const rlimit limit{static_cast<rlim_t>(st.st_size), static_cast<rlim_t>(st.st_size)};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::size_t since = log::NextIndex();
        for (int i = 0; i < 50; ++i) log::Info("line {} {}", i, std::string(500, 'z'));
        log::Flush();
        int reports = 0;
        const auto lines = log::LinesSince(since);
        for (const auto& l : lines) reports += l.text.find("log file write failed") == 0;
        // 50 logged lines and one failure report make 51. _exit leaves without running the exit
        // handlers and stdio buffers copied from the parent test process.
        _exit(reports == 1 && lines.size() == 51 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFile(dir / "narvo.log").find("before the disk filled"), std::string::npos);
}

TEST(Log, FileIsPrivate) {
    TempDir dir;
    // Under umask 022 a file created with the usual 0666 would end up as 0644, so a result of 0600
    // shows that the log sets the mode itself.
    const mode_t old = umask(022);
    log::Init(dir.Path());
    umask(old);
    log::Info("x");
    struct stat st {};
    ASSERT_EQ(stat((dir / "narvo.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
