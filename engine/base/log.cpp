#include "engine/base/log.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "engine/base/guard.h"
#include "engine/base/private_file.h"
#include "engine/base/utf8.h"

namespace engine::log {
namespace {

// Flush policy of the sinks: a warning or an error is written out at once; information lines are
// buffered and written at the latest about a second later (at the next line or frame after that),
// at exit, and when the process dies of a crash signal.
constexpr auto kFlushEvery = std::chrono::seconds(1);
// Lines between two looks at the clock for the periodic flush (a busy log reaches that count in
// far less than a second; a quiet one is flushed by FlushIfDue once per frame).
constexpr unsigned kLinesPerClockRead = 32;

// "[2027-01-03 09:38:28.472] [info] text" (the file) or "[09:38:28.472] [info] text" (the
// console), as spdlog's patterns "[%Y-%m-%d %H:%M:%S.%e] [%l] %v" and "[%H:%M:%S.%e] [%l] %v"
// write them, with the date and time of the second formatted once per second.
class LineFormatter final : public spdlog::formatter {
public:
    explicit LineFormatter(bool withDate) : withDate_(withDate) {}

    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        using namespace std::chrono;
        const auto since = msg.time.time_since_epoch();
        const auto secs = duration_cast<seconds>(since);
        if (secs.count() != cachedSecond_ || prefixSize_ == 0) {
            cachedSecond_ = secs.count();
            std::time_t t = static_cast<std::time_t>(cachedSecond_);
            std::tm tm{};
            localtime_r(&t, &tm);
            prefixSize_ = std::strftime(prefix_, sizeof(prefix_),
                                        withDate_ ? "[%Y-%m-%d %H:%M:%S." : "[%H:%M:%S.", &tm);
        }
        const auto ms = static_cast<unsigned>(duration_cast<milliseconds>(since - secs).count());
        const char millis[3] = {static_cast<char>('0' + ms / 100),
                                static_cast<char>('0' + ms / 10 % 10),
                                static_cast<char>('0' + ms % 10)};
        dest.append(prefix_, prefix_ + prefixSize_);
        dest.append(millis, millis + 3);
        static constexpr std::string_view kOpen = "] [";
        dest.append(kOpen.data(), kOpen.data() + kOpen.size());
        const auto level = spdlog::level::to_string_view(msg.level);
        dest.append(level.data(), level.data() + level.size());
        static constexpr std::string_view kClose = "] ";
        dest.append(kClose.data(), kClose.data() + kClose.size());
        dest.append(msg.payload.data(), msg.payload.data() + msg.payload.size());
        dest.push_back('\n');
    }
    std::unique_ptr<spdlog::formatter> clone() const override {
        return std::make_unique<LineFormatter>(withDate_);
    }

private:
    bool withDate_;
    long long cachedSecond_ = 0;
    char prefix_[32] = {};
    std::size_t prefixSize_ = 0;
};

// The console: stderr, written in blocks (stderr itself is unbuffered: one write(2) per line).
class BufferedStderrSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        buffer_.append(formatted.data(), formatted.size());
        if (buffer_.size() >= kBlock) flush_();
    }
    void flush_() override {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(STDERR_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // a closed or failing stderr drops the block, as a lost line would
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBlock = 64u << 10;
    std::string buffer_;
};

// Milliseconds of a clock that never goes back, at the cost of a memory read (the coarse
// monotonic clock ticks every few milliseconds, fine enough for a one-second window).
long long CoarseMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The repeat limit of the sinks (log.h). A small table of the lines seen in the current window,
// keyed by a hash of level and text; a line pushed out by another starts counting afresh (its
// drops are reported first), so a full table can only let lines through, never hold one back.
class RepeatLimiter {
public:
    // True when the line may go to the sinks; false when it is counted as dropped. `emit` writes
    // a line to the sinks (the reports of drops).
    template <class Emit>
    bool Admit(Level level, std::string_view text, long long nowMs, const Emit& emit) {
        if (nowMs - windowStart_ >= kRepeatWindowMs) EndWindow(nowMs, emit);
        const std::uint64_t hash = Hash(level, text);
        // Two places a line may sit in (two-way: a few lines that repeat every frame do not
        // push each other out); a new line takes a free one, else the one seen less.
        Slot& a = slots_[hash % kSlots];
        Slot& b = slots_[(hash >> 32) % kSlots];
        Slot* slot = Holds(a, hash, level, text)   ? &a
                     : Holds(b, hash, level, text) ? &b
                     : a.seen <= b.seen            ? &a
                                                   : &b;
        if (!Holds(*slot, hash, level, text)) {
            Report(*slot, emit);
            slot->hash = hash;
            slot->level = level;
            slot->text.assign(text);
            slot->seen = 0;
        }
        if (slot->seen < kRepeatsPerWindow) {
            ++slot->seen;
            return true;
        }
        ++slot->dropped;
        return false;
    }

    // Reports the drops of a window that is over.
    template <class Emit>
    void EndWindowIfDue(long long nowMs, const Emit& emit) {
        if (nowMs - windowStart_ >= kRepeatWindowMs) EndWindow(nowMs, emit);
    }
    // Reports every drop so far (exit, an explicit flush); the counting goes on.
    template <class Emit>
    void ReportAll(const Emit& emit) {
        for (Slot& slot : slots_) Report(slot, emit);
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        Level level = Level::Info;
        unsigned seen = 0;  // 0: free in this window
        std::uint64_t dropped = 0;
        std::string text;
    };

    static constexpr std::size_t kSlots = 128;

    static bool Holds(const Slot& slot, std::uint64_t hash, Level level, std::string_view text) {
        return slot.seen != 0 && slot.hash == hash && slot.level == level && slot.text == text;
    }
    static std::uint64_t Hash(Level level, std::string_view text) {
        std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(level);
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        return h;
    }
    template <class Emit>
    static void Report(Slot& slot, const Emit& emit) {
        if (slot.dropped == 0) return;
        const std::uint64_t dropped = slot.dropped;
        slot.dropped = 0;
        emit(slot.level, fmt::format("dropped {} repeats of this line: {}", dropped, slot.text));
    }
    template <class Emit>
    void EndWindow(long long nowMs, const Emit& emit) {
        windowStart_ = nowMs;
        for (Slot& slot : slots_) {
            Report(slot, emit);
            slot.seen = 0;
        }
    }

    long long windowStart_ = 0;
    std::array<Slot, kSlots> slots_{};
};

// One record for the whole process. The WebSocket io thread may log, so every access goes
// through the mutex; spdlog's sinks are only touched under it as well.
struct Record {
    std::mutex mutex;
    std::deque<Line> lines;
    std::size_t next = 0;
    std::size_t bytes = 0;  // of the texts in `lines`
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::sink> file;
    std::chrono::steady_clock::time_point lastFlush = std::chrono::steady_clock::now();
    unsigned linesSinceClock = 0;  // the clock is read once per kLinesPerClockRead lines
    std::string fileError;         // set by spdlog when the file refused a write
    bool fileErrorLogged = false;  // said once per file
    RepeatLimiter repeats;
};

// Never destroyed: objects with static lifetime (the default stores) may still log while the
// process shuts down.
Record& R() {
    static Record* r = new Record;
    return *r;
}

void FlushAtExit() { Flush(); }

// Caller holds the mutex.
spdlog::logger& Logger(Record& r) {
    if (!r.logger) {
        // stdout is reserved for automation answers, so the console sink is stderr.
        auto console = std::make_shared<BufferedStderrSink>();
        console->set_formatter(std::make_unique<LineFormatter>(false));
        r.logger = std::make_shared<spdlog::logger>("narvo", console);
        r.logger->set_level(spdlog::level::info);
        // Called with the mutex held, from inside a write or a flush.
        r.logger->set_error_handler([&r](const std::string& what) {
            if (r.fileError.empty()) r.fileError = what.empty() ? "write failed" : what;
        });
        r.logger->flush_on(spdlog::level::warn);
        std::atexit(FlushAtExit);
    }
    return *r.logger;
}

spdlog::level::level_enum SpdLevel(Level level) {
    return level == Level::Info      ? spdlog::level::info
           : level == Level::Warning ? spdlog::level::warn
                                     : spdlog::level::err;
}

// Caller holds the mutex: one line to the console and the file.
void ToSinks(Record& r, Level level, std::string_view text) {
    try {
        // The text as it is (no second formatting pass).
        Logger(r).log(SpdLevel(level), spdlog::string_view_t(text.data(), text.size()));
    } catch (...) {
        // A failing sink must not take the caller down; the in-memory record still gets it.
    }
}

// The report of dropped repeats, straight to the sinks (it is about them, not a line of its own
// in the record).
auto SinkEmitter(Record& r) {
    return [&r](Level level, std::string_view text) { ToSinks(r, level, text); };
}

// Caller holds the mutex: the periodic flush.
void FlushIfDue(Record& r, std::chrono::steady_clock::time_point now) {
    r.repeats.EndWindowIfDue(CoarseMs(), SinkEmitter(r));
    if (now - r.lastFlush < kFlushEvery) return;
    r.lastFlush = now;
    try {
        Logger(r).flush();
    } catch (...) {
    }
}

// A crash signal writes out what the sinks hold, then the signal takes its default course. The
// lock is only tried: a crash inside the log itself must not hang the process.
std::atomic<bool> crashHandlersInstalled{false};

void OnCrashSignal(int sig) {
    Record& r = R();
    if (r.mutex.try_lock()) {
        try {
            if (r.logger) r.logger->flush();
        } catch (...) {
        }
        r.mutex.unlock();
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallCrashFlush() {
    if (crashHandlersInstalled.exchange(true)) return;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // taken
        struct sigaction act {};
        act.sa_handler = OnCrashSignal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        sigaction(sig, &act, nullptr);
    }
}

// A log file the disk refuses (full disk) is said once, on the console and in the record; the
// lines keep going to both.
void ReportFileError(Record& r) {
    if (r.fileError.empty() || r.fileErrorLogged) return;
    r.fileErrorLogged = true;
    std::string line =
        SanitizeLine("log file write failed, lines go to the console only: " + r.fileError);
    try {
        Logger(r).error("{}", line);
    } catch (...) {
    }
    r.bytes += line.size();
    r.lines.push_back(Line{r.next++, Level::Error, std::move(line)});
}

}  // namespace

std::string SanitizeLine(std::string_view text, std::size_t totalBytes) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxLineBytes) + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto sequence = utf8::DecodeAt(text, i);
        const char32_t cp = sequence.codePoint;
        const std::size_t n = sequence.valid ? sequence.length : 0;
        char piece[8];
        std::string_view add;
        if (n == 0) {
            add = "\xef\xbf\xbd";  // U+FFFD
        } else if (cp == '\n') {
            add = "\\n";
        } else if (cp == '\r') {
            add = "\\r";
        } else if (cp == '\t') {
            add = "\\t";
        } else if (cp < 0x20 || cp == 0x7f) {
            std::snprintf(piece, sizeof piece, "\\x%02x", static_cast<unsigned>(cp));
            add = piece;
        } else if ((cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029) {
            std::snprintf(piece, sizeof piece, "\\u%04x", static_cast<unsigned>(cp));
            add = piece;
        } else {
            add = text.substr(i, n);
        }
        if (out.size() + add.size() > kMaxLineBytes) break;
        out.append(add);
        i += n == 0 ? 1 : n;
    }
    if (i < text.size() || totalBytes > 0)
        out += fmt::format(" [cut: {} bytes in all]", std::max(totalBytes, text.size()));
    return out;
}

void Init(const std::string& dataDir, std::size_t fileBytes, std::size_t rotatedFiles) {
    InstallCrashFlush();
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto& logger = Logger(r);
    auto& sinks = logger.sinks();
    if (r.file) {  // a second Init moves the file to the new directory
        std::erase(sinks, r.file);
        r.file.reset();
    }
    const std::string path = dataDir + "/narvo.log";
    r.fileError.clear();
    r.fileErrorLogged = false;
    EnsurePrivateFile(path);
    try {
        // Every file of the log is private: a new one (after a cut) is made 0600 before it is
        // opened, so it never exists with wider permissions.
        spdlog::file_event_handlers handlers;
        handlers.before_open = [](const spdlog::filename_t& name) { EnsurePrivateFile(name); };
        // Single-threaded kind: the record's mutex already guards every sink.
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_st>(
            path, std::max<std::size_t>(fileBytes, 1), rotatedFiles, false, handlers);
        file->set_formatter(std::make_unique<LineFormatter>(true));
        sinks.push_back(file);
        r.file = file;
    } catch (const spdlog::spdlog_ex& e) {
        logger.warn("log file not opened: {}", e.what());
    }
}

void Write(Level level, std::string_view text) {
#ifdef NARVO_LOG_OFF
    // The instrumented fuzzing build writes no line anywhere.
    (void)level;
    (void)text;
    return;
#endif
    // Callers mask what they log; masking again here keeps a forgotten call from leaking a
    // token into the console, the file or the automation record. Masking is idempotent. What
    // lies past the line's cap is dropped before masking: a secret there never shows, and a
    // 10 MB answer costs no more than a short one.
    const std::string_view head = text.substr(0, kMaxLineBytes + 1);
    std::string masked =
        SanitizeLine(MaskSecrets(head), head.size() < text.size() ? text.size() : 0);
    auto& r = R();
    std::lock_guard lock(r.mutex);
    if (r.repeats.Admit(level, masked, CoarseMs(), SinkEmitter(r))) ToSinks(r, level, masked);
    ReportFileError(r);
    r.bytes += masked.size();
    r.lines.push_back(Line{r.next++, level, std::move(masked)});
    while (r.lines.size() > kRecordLines || r.bytes > kRecordBytes) {
        r.bytes -= r.lines.front().text.size();
        r.lines.pop_front();
    }
    if (++r.linesSinceClock >= kLinesPerClockRead) {
        r.linesSinceClock = 0;
        FlushIfDue(r, std::chrono::steady_clock::now());
    }
}

void FlushIfDue() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    FlushIfDue(r, std::chrono::steady_clock::now());
}

void SetConsole(bool on) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    Logger(r).set_level(on ? spdlog::level::info : spdlog::level::off);
}

void Flush() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    r.lastFlush = std::chrono::steady_clock::now();
    r.repeats.ReportAll(SinkEmitter(r));
    try {
        Logger(r).flush();
    } catch (...) {
    }
    ReportFileError(r);
}

std::vector<Line> LinesSince(std::size_t since) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    std::vector<Line> out;
    for (const auto& l : r.lines)
        if (l.index >= since) out.push_back(l);
    return out;
}

std::size_t NextIndex() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    return r.next;
}

const char* LevelName(Level level) {
    switch (level) {
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "info";
}

}  // namespace engine::log

namespace engine {

void LogHandlerFailure(std::string_view what, const char* reason) noexcept {
    try {
        if (reason)
            log::Error(fmt::format("{} failed: {}", what, reason));
        else
            log::Error(fmt::format("{} failed", what));
    } catch (...) {
    }
}

}  // namespace engine
