#include "engine/log.h"

#include <deque>
#include <memory>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "engine/guard.h"

namespace engine::log {
namespace {

constexpr std::size_t kKeep = 5000;

// One record for the whole process. The WebSocket io thread may log, so every access goes
// through the mutex; spdlog's sinks are only touched under it as well.
struct Record {
    std::mutex mutex;
    std::deque<Line> lines;
    std::size_t next = 0;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::sink> file;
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
        r.logger->flush_on(spdlog::level::info);
    }
    return *r.logger;
}

}  // namespace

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
#ifdef NARVO_LOG_OFF
    // The instrumented fuzzing build writes no line anywhere.
    (void)level;
    (void)text;
    return;
#endif
    // Callers mask what they log; masking again here keeps a forgotten call from leaking a
    // token into the console, the file or the automation record. Masking is idempotent.
    std::string masked = MaskSecrets(text);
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
    r.lines.push_back(Line{r.next++, level, std::move(masked)});
    if (r.lines.size() > kKeep) r.lines.pop_front();
}

void Flush() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    try {
        Logger(r).flush();
    } catch (...) {
    }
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
