// When log lines reach the file: information lines are buffered, a warning or an error writes
// out everything before it, a quiet log is written out a second later at the next frame's
// FlushIfDue, and nothing buffered is lost when the process exits or dies of a crash signal.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "temp_dir.h"

namespace {

namespace log = engine::log;
using engine::testing::ReadFile;
using engine::testing::TempDir;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(LogFlush, InformationWaitsAndAWarningWritesOutEverythingBeforeIt) {
    TempDir dir;
    log::Init(dir.Path());
    log::Flush();
    log::Info("buffered information line");
    EXPECT_FALSE(Has(ReadFile(dir / "narvo.log"), "buffered information line"))
        << "an information line does not cost a write of its own";
    log::Warning("the warning after it");
    const std::string file = ReadFile(dir / "narvo.log");
    EXPECT_TRUE(Has(file, "buffered information line"));
    EXPECT_TRUE(Has(file, "the warning after it"));
    EXPECT_LT(file.find("buffered information line"), file.find("the warning after it"));
}

TEST(LogFlush, AQuietLogIsWrittenOutASecondLater) {
    TempDir dir;
    log::Init(dir.Path());
    log::Flush();
    log::Info("line before a quiet second");
    log::FlushIfDue();
    EXPECT_FALSE(Has(ReadFile(dir / "narvo.log"), "line before a quiet second"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    log::FlushIfDue();
    EXPECT_TRUE(Has(ReadFile(dir / "narvo.log"), "line before a quiet second"));
}

// Runs `body` in a child process that logs into `dir` and ends as `body` ends it; returns the
// child's wait status.
int InChild(const TempDir& dir, const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        log::Init(dir.Path());
        body();
        _exit(99);  // the body was to end the process
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(LogFlush, ExitAndCrashSignalsWriteOutWhatIsBuffered) {
    struct Case {
        const char* name;
        std::function<void()> end;
        int signal;  // 0: a normal exit
    };
    const Case cases[] = {
        {"exit", [] { std::exit(0); }, 0},
        {"segmentation fault", [] { std::raise(SIGSEGV); }, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
        {"floating point fault", [] { std::raise(SIGFPE); }, SIGFPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const int status = InChild(dir, [&] {
            log::Info("last words before the end");
            c.end();
        });
        if (c.signal == 0) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "the signal still ends the process";
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        EXPECT_TRUE(Has(ReadFile(dir / "narvo.log"), "last words before the end"));
    }
}

}  // namespace
