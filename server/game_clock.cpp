#include "server/game_clock.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>

namespace narvo::server {

namespace {

constexpr int64_t kMaxOffset = int64_t(100) * 366 * 86400;  // a century either way

int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The offset file's seconds, read on every look (only tests give the file, and a look costs one
// small read): a file that is missing counts 0; one that does not hold one number in range
// leaves the last good value, said once per change of its text.
class OffsetFile {
public:
    explicit OffsetFile(std::string path) : path_(std::move(path)) {}

    int64_t Seconds() {
        std::string s;
        if (std::ifstream in(path_); in) {
            std::stringstream text;
            text << in.rdbuf();
            s = text.str();
        }
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        std::lock_guard lock(mutex_);
        if (s == text_) return seconds_;
        text_ = s;
        int64_t value = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (s.empty()) {
            value = 0;
        } else if (ec != std::errc() || end != s.data() + s.size() || value < -kMaxOffset ||
                   value > kMaxOffset) {
            spdlog::warn("clock offset file unreadable, keeping {} s", seconds_);
            return seconds_;
        }
        if (value != seconds_) spdlog::info("clock offset file now adds {} s", value);
        seconds_ = value;
        return seconds_;
    }

private:
    std::string path_;
    std::mutex mutex_;
    std::string text_;
    int64_t seconds_ = 0;
};

}  // namespace

std::function<int64_t()> MakeGameClock(int64_t offsetSeconds, std::string offsetFile,
                                       std::function<int64_t()> systemSeconds) {
    if (!systemSeconds) systemSeconds = SystemSeconds;
    if (offsetFile.empty())
        return [offsetSeconds, systemSeconds] { return systemSeconds() + offsetSeconds; };
    auto file = std::make_shared<OffsetFile>(std::move(offsetFile));
    return [offsetSeconds, systemSeconds, file] {
        return systemSeconds() + offsetSeconds + file->Seconds();
    };
}

}  // namespace narvo::server
