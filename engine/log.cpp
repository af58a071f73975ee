#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "engine/guard.h"
#include "engine/platform.h"

namespace engine::log {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF are not).
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, char32_t* cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    char32_t v = 0;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        v = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        v = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xc0) != 0x80) return 0;
        v = (v << 6) | (b(k) & 0x3f);
    }
    if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000) || v > 0x10ffff ||
        (v >= 0xd800 && v <= 0xdfff))
        return 0;
    *cp = v;
    return n;
}

// One record for the whole process. The WebSocket io thread may log, so every access goes
// through the mutex; spdlog's sinks are only touched under it as well.
struct Record {
    std::mutex mutex;
    std::deque<Line> lines;
    std::size_t next = 0;
    std::size_t bytes = 0;  // of the texts in `lines`
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::sink> file;
    std::string fileError;         // set by spdlog when the file refused a write
    bool fileErrorLogged = false;  // said once per file
};

// Never destroyed: objects with static lifetime (the default stores) may still log while the
// process shuts down.
Record& R() {
    static Record* r = new Record;
    return *r;
}

// Caller holds the mutex.
spdlog::logger& Logger(Record& r) {
    if (!r.logger) {
        // stdout is reserved for automation answers, so the console sink is stderr.
        auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        r.logger = std::make_shared<spdlog::logger>("narvo", console);
        r.logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
        r.logger->set_level(spdlog::level::info);
        // Called with the mutex held, from inside a write or a flush.
        r.logger->set_error_handler([&r](const std::string& what) {
            if (r.fileError.empty()) r.fileError = what.empty() ? "write failed" : what;
        });
        r.logger->flush_on(spdlog::level::info);
    }
    return *r.logger;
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
        char32_t cp = 0;
        const std::size_t n = Utf8SequenceAt(text, i, &cp);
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

void Init(const std::string& dataDir) {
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
    platform::PrivateFile(path);
    try {
        auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
        file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        sinks.push_back(file);
        r.file = file;
    } catch (const spdlog::spdlog_ex& e) {
        logger.warn("log file not opened: {}", e.what());
    }
}

void Write(Level level, std::string_view text) {
    // Callers mask what they log; masking again here keeps a forgotten call from leaking a
    // token into the console, the file or the automation record. Masking is idempotent. What
    // lies past the line's cap is dropped before masking: a secret there never shows, and a
    // 10 MB answer costs no more than a short one.
    const std::string_view head = text.substr(0, kMaxLineBytes + 1);
    std::string masked =
        SanitizeLine(MaskSecrets(head), head.size() < text.size() ? text.size() : 0);
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto& logger = Logger(r);
    try {
        switch (level) {
            case Level::Info:
                logger.info("{}", masked);
                break;
            case Level::Warning:
                logger.warn("{}", masked);
                break;
            case Level::Error:
                logger.error("{}", masked);
                break;
        }
    } catch (...) {
        // A failing sink must not take the caller down; the in-memory record still gets it.
    }
    ReportFileError(r);
    r.bytes += masked.size();
    r.lines.push_back(Line{r.next++, level, std::move(masked)});
    while (r.lines.size() > kRecordLines || r.bytes > kRecordBytes) {
        r.bytes -= r.lines.front().text.size();
        r.lines.pop_front();
    }
}

void SetConsole(bool on) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    Logger(r).set_level(on ? spdlog::level::info : spdlog::level::off);
}

void Flush() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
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
