#include "engine/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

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

// A sink's bytes, written out in blocks of kBlock with write(2) (no stdio buffer in between).
// Flush writes whatever is held; a write the descriptor refuses drops the block, as a lost line
// would, and gives the reason.
class BlockBuffer {
public:
    static constexpr std::size_t kBlock = 64u << 10;

    BlockBuffer() { bytes_.reserve(kBlock); }
    std::size_t Size() const { return bytes_.size(); }
    // False (and `error` set) when a block had to be written out and the descriptor refused it.
    bool Append(int fd, std::string_view text, std::string* error) {
        bool ok = true;
        if (bytes_.size() + text.size() > kBlock) ok = Flush(fd, error);
        bytes_.append(text);
        return ok;
    }
    bool Flush(int fd, std::string* error) {
        std::size_t done = 0;
        bool ok = true;
        while (done < bytes_.size() && fd >= 0) {
            const ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (error) *error = n < 0 ? std::strerror(errno) : "nothing written";
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        bytes_.clear();
        return ok;
    }
    // Only write(2): safe in a signal handler.
    void FlushFromSignal(int fd) {
        std::size_t done = 0;
        while (done < bytes_.size() && fd >= 0) {
            const ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes_.clear();
    }

private:
    std::string bytes_;
};

// The log file with its size cap and rotation (log.h). The cap counts the bytes still in the
// buffer, so a file never grows past it once written out.
class FileSink {
public:
    FileSink(std::string path, std::size_t capBytes, std::size_t rotatedFiles)
        : path_(std::move(path)), cap_(std::max<std::size_t>(capBytes, 1)), rotated_(rotatedFiles) {
        Open(false);
        if (fd_ < 0)
            throw std::runtime_error(std::string("cannot open ") + path_ + ": " +
                                     std::strerror(errno));
        struct stat st {};
        if (fstat(fd_, &st) == 0) size_ = static_cast<std::size_t>(st.st_size);
    }
    ~FileSink() {
        Flush(nullptr);
        if (fd_ >= 0) ::close(fd_);
    }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool Write(std::string_view line, std::string* error) {
        bool ok = true;
        if (size_ + line.size() > cap_ && size_ > 0) ok = Rotate(error);
        size_ += line.size();
        return buffer_.Append(fd_, line, error) && ok;
    }
    bool Flush(std::string* error) { return buffer_.Flush(fd_, error); }
    void FlushFromSignal() { buffer_.FlushFromSignal(fd_); }

private:
    std::string Numbered(std::size_t n) const {
        // "narvo.log" -> "narvo.1.log"
        const std::size_t dot = path_.rfind('.');
        return path_.substr(0, dot) + "." + std::to_string(n) + path_.substr(dot);
    }
    void Open(bool truncate) {
        EnsurePrivateFile(path_);
        fd_ = ::open(path_.c_str(),
                     O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : O_APPEND),
                     0600);
        if (fd_ >= 0 && !truncate) ::lseek(fd_, 0, SEEK_END);
    }
    // What the buffer holds goes to the current file, which then becomes "narvo.1.log" (the
    // others move one number up, the oldest goes); a new empty file follows.
    bool Rotate(std::string* error) {
        const bool ok = buffer_.Flush(fd_, error);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        for (std::size_t n = rotated_; n >= 1; --n) {
            const std::string from = n == 1 ? path_ : Numbered(n - 1);
            if (::access(from.c_str(), F_OK) == 0) ::rename(from.c_str(), Numbered(n).c_str());
        }
        Open(true);  // with no numbered files (or a failed move) the file starts afresh
        size_ = 0;
        return ok;
    }

    std::string path_;
    std::size_t cap_;
    std::size_t rotated_;
    int fd_ = -1;
    std::size_t size_ = 0;  // of the file, with what the buffer holds
    BlockBuffer buffer_;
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
        return static_cast<std::uint64_t>(std::hash<std::string_view>{}(text)) * 31u +
               static_cast<std::uint64_t>(level);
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

// The line as the sinks write it, formatted once: "[2027-01-03 09:38:28.472] [info] text\n" for
// the file; the console's "[09:38:28.472] [info] text\n" is the same bytes without the date.
class LineFormat {
public:
    static constexpr std::size_t kDateBytes = 11;  // "2027-01-03 "

    // The file's line; the console's is ConsoleLine() of it.
    std::string_view Format(Level level, std::string_view text) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        if (ts.tv_sec != second_ || prefixSize_ == 0) {
            second_ = ts.tv_sec;
            std::time_t t = static_cast<std::time_t>(second_);
            std::tm tm{};
            localtime_r(&t, &tm);
            prefixSize_ = std::strftime(prefix_, sizeof(prefix_), "%Y-%m-%d %H:%M:%S.", &tm);
        }
        const auto ms = static_cast<unsigned>(ts.tv_nsec / 1000000);
        line_.clear();
        line_.push_back('[');
        line_.append(prefix_, prefixSize_);
        line_.push_back(static_cast<char>('0' + ms / 100));
        line_.push_back(static_cast<char>('0' + ms / 10 % 10));
        line_.push_back(static_cast<char>('0' + ms % 10));
        line_.append("] [");
        line_.append(LevelName(level));
        line_.append("] ");
        line_.append(text);
        line_.push_back('\n');
        return line_;
    }
    // Valid until the next Format: the same line with "[" in place of "[YYYY-MM-DD ".
    std::string_view ConsoleLine() {
        line_[kDateBytes] = '[';
        return std::string_view(line_).substr(kDateBytes);
    }

private:
    long long second_ = 0;
    char prefix_[32] = {};
    std::size_t prefixSize_ = 0;
    std::string line_;
};

// One record for the whole process. The WebSocket io thread may log, so every access goes
// through the mutex; the sinks are only touched under it as well.
struct Record {
    std::mutex mutex;
    // The in-memory record: a ring of kRecordLines lines whose texts keep their storage, so a
    // line costs no allocation once the ring has gone round (`first` is the oldest, `count` of
    // them are held).
    std::vector<Line> ring = std::vector<Line>(kRecordLines);
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t next = 0;
    std::size_t bytes = 0;  // of the texts held
    bool console = true;
    BlockBuffer consoleBuffer;
    std::unique_ptr<FileSink> file;
    LineFormat format;
    std::chrono::steady_clock::time_point lastFlush = std::chrono::steady_clock::now();
    unsigned linesSinceClock = 0;  // the clock is read once per kLinesPerClockRead lines
    std::string fileError;         // set when the file refused a write
    bool fileErrorLogged = false;  // said once per file
    bool atExitSet = false;
    RepeatLimiter repeats;
    std::string scratch;  // the line being cleaned, kept for its storage
};

// Never destroyed: objects with static lifetime (the default stores) may still log while the
// process shuts down.
Record& R() {
    static Record* r = new Record;
    return *r;
}

void FlushAtExit() { Flush(); }

void FlushSinks(Record& r) {
    r.consoleBuffer.Flush(STDERR_FILENO, nullptr);
    if (r.file && !r.file->Flush(&r.fileError) && r.fileError.empty()) r.fileError = "write failed";
}

// Caller holds the mutex: one line to the console and the file, formatted once. A warning or an
// error writes out everything held before it, itself included.
void ToSinks(Record& r, Level level, std::string_view text) {
    if (!r.console) return;
    if (!r.atExitSet) {
        r.atExitSet = true;
        std::atexit(FlushAtExit);
    }
    const std::string_view line = r.format.Format(level, text);
    if (r.file) {
        std::string why;
        if (!r.file->Write(line, &why) && r.fileError.empty())
            r.fileError = why.empty() ? "write failed" : why;
    }
    r.consoleBuffer.Append(STDERR_FILENO, r.format.ConsoleLine(), nullptr);
    if (level != Level::Info) FlushSinks(r);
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
    FlushSinks(r);
}

// A crash signal writes out what the sinks hold, then the signal takes its default course. The
// lock is only tried: a crash inside the log itself must not hang the process.
std::atomic<bool> crashHandlersInstalled{false};

void OnCrashSignal(int sig) {
    Record& r = R();
    if (r.mutex.try_lock()) {
        if (r.file) r.file->FlushFromSignal();
        r.consoleBuffer.FlushFromSignal(STDERR_FILENO);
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

// Caller holds the mutex: a line into the record, the oldest going when the ring or the byte
// cap is full.
void Keep(Record& r, Level level, std::string_view text) {
    if (r.count == r.ring.size()) {
        r.bytes -= r.ring[r.first].text.size();
        r.first = (r.first + 1) % r.ring.size();
        --r.count;
    }
    Line& line = r.ring[(r.first + r.count) % r.ring.size()];
    line.index = r.next++;
    line.level = level;
    // A slot keeps its storage for the next short line; a big one is not kept for a small one.
    if (line.text.capacity() > 256 && text.size() < line.text.capacity() / 2)
        std::string(text).swap(line.text);
    else
        line.text.assign(text);
    ++r.count;
    r.bytes += text.size();
    while (r.bytes > kRecordBytes && r.count > 1) {
        Line& oldest = r.ring[r.first];
        r.bytes -= oldest.text.size();
        std::string().swap(oldest.text);
        r.first = (r.first + 1) % r.ring.size();
        --r.count;
    }
}

// A log file the disk refuses (full disk) is said once, on the console and in the record; the
// lines keep going to both.
void ReportFileError(Record& r) {
    if (r.fileError.empty() || r.fileErrorLogged) return;
    r.fileErrorLogged = true;
    const std::string line =
        SanitizeLine("log file write failed, lines go to the console only: " + r.fileError);
    ToSinks(r, Level::Error, line);
    Keep(r, Level::Error, line);
}

}  // namespace

namespace {

bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7f; }

}  // namespace

void SanitizeInto(std::string& out, std::string_view text, std::size_t totalBytes) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        // Printable ASCII, most of every line, is copied a run at a time.
        std::size_t run = i;
        while (run < text.size() && Plain(static_cast<unsigned char>(text[run]))) ++run;
        if (run > i) {
            const std::size_t room = kMaxLineBytes - out.size();
            if (run - i > room) {
                out.append(text.substr(i, room));
                i += room;
                break;
            }
            out.append(text.substr(i, run - i));
            i = run;
            if (i == text.size()) break;
        }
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
        fmt::format_to(std::back_inserter(out), " [cut: {} bytes in all]",
                       std::max(totalBytes, text.size()));
}

std::string SanitizeLine(std::string_view text, std::size_t totalBytes) {
    std::string out;
    out.reserve(std::min(text.size(), kMaxLineBytes) + 16);
    SanitizeInto(out, text, totalBytes);
    return out;
}

void Init(const std::string& dataDir, std::size_t fileBytes, std::size_t rotatedFiles) {
    InstallCrashFlush();
    auto& r = R();
    std::lock_guard lock(r.mutex);
    r.file.reset();  // a second Init moves the file to the new directory
    r.fileError.clear();
    r.fileErrorLogged = false;
    try {
        // Every file of the log is private: a new one (after a cut) is made 0600 before it is
        // opened, so it never exists with wider permissions.
        r.file = std::make_unique<FileSink>(dataDir + "/narvo.log", fileBytes, rotatedFiles);
    } catch (const std::exception& e) {
        const std::string line = SanitizeLine(std::string("log file not opened: ") + e.what());
        ToSinks(r, Level::Warning, line);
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
    const std::size_t total = head.size() < text.size() ? text.size() : 0;
    std::string masked;
    const bool secrets = MayHoldSecrets(head);
    if (secrets) masked = MaskSecrets(head);
    auto& r = R();
    std::lock_guard lock(r.mutex);
    SanitizeInto(r.scratch, secrets ? std::string_view(masked) : head, total);
    const std::string_view clean = r.scratch;
    if (r.repeats.Admit(level, clean, CoarseMs(), SinkEmitter(r))) ToSinks(r, level, clean);
    ReportFileError(r);
    Keep(r, level, clean);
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
    r.console = on;
}

void Flush() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    r.lastFlush = std::chrono::steady_clock::now();
    r.repeats.ReportAll(SinkEmitter(r));
    FlushSinks(r);
    ReportFileError(r);
}

std::vector<Line> LinesSince(std::size_t since) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    std::vector<Line> out;
    for (std::size_t k = 0; k < r.count; ++k) {
        const Line& l = r.ring[(r.first + k) % r.ring.size()];
        if (l.index >= since) out.push_back(l);
    }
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
