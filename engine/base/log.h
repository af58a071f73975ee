#pragma once
// The engine log: three levels, console (stderr) and a file in the data directory, plus an
// in-memory record that automation reads. Every place that logs a body or a URL passes it
// through MaskSecrets first.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Line {
    std::size_t index = 0;
    Level level = Level::Info;
    std::string text;
};

// The log file is cut at kFileBytes: it then becomes "narvo.1.log" (the one before that
// "narvo.2.log", and so on up to kRotatedFiles; the oldest goes), and a new "narvo.log" starts.
// So the files of the log never hold much more than (kRotatedFiles + 1) * kFileBytes, whatever
// floods the client, and a restart appends to what is there under the same cap.
constexpr std::size_t kFileBytes = 4u << 20;
constexpr std::size_t kRotatedFiles = 2;

// Opens "<dataDir>/narvo.log" next to the console sink (stderr; stdout belongs to automation
// answers). Before this runs, lines go to stderr and the in-memory record only. A second call
// moves the file to the new directory. Safe to call from any thread, like everything here.
void Init(const std::string& dataDir, std::size_t fileBytes = kFileBytes,
          std::size_t rotatedFiles = kRotatedFiles);

// Identical lines (the same level and text) reach the console and the file at most
// kRepeatsPerWindow times in each kRepeatWindowMs; the further ones are counted, and when the
// window is over (at the next line, at the once-per-frame FlushIfDue, at Flush) one line of the
// same level says how many were dropped: "dropped 1234 repeats of this line: MessageTag 4".
// Different lines are never held back, and the in-memory record keeps every line.
constexpr unsigned kRepeatsPerWindow = 20;
constexpr long long kRepeatWindowMs = 1000;

// Every line passes through MaskSecrets and then SanitizeLine before it reaches a sink or the
// record.
void Write(Level level, std::string_view text);
inline void Info(std::string_view text) { Write(Level::Info, text); }
inline void Warning(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

template <typename... A>
void Info(fmt::format_string<A...> f, A&&... a) {
    fmt::memory_buffer text;  // formatted on the stack: no allocation for a short line
    fmt::format_to(std::back_inserter(text), f, std::forward<A>(a)...);
    Write(Level::Info, std::string_view(text.data(), text.size()));
}
template <typename... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
    fmt::memory_buffer text;  // formatted on the stack: no allocation for a short line
    fmt::format_to(std::back_inserter(text), f, std::forward<A>(a)...);
    Write(Level::Warning, std::string_view(text.data(), text.size()));
}
template <typename... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    fmt::memory_buffer text;  // formatted on the stack: no allocation for a short line
    fmt::format_to(std::back_inserter(text), f, std::forward<A>(a)...);
    Write(Level::Error, std::string_view(text.data(), text.size()));
}

// Off: lines go to the record only, not to the console or the file (fuzz targets, which run a
// target millions of times). On by default.
void SetConsole(bool on);

// Lines written so far with index >= since (the record keeps the most recent lines).
std::vector<Line> LinesSince(std::size_t since);
std::size_t NextIndex();
void Flush();  // writes buffered lines out to the sinks
// Warnings and errors reach the sinks at once, information lines within about a second: at the
// next line, or at this call (once per frame), when the last flush is a second old or more.
void FlushIfDue();
const char* LevelName(Level level);  // "info", "warning", "error"

// Replaces the values of JSON "token" and "code" fields and of a URL's "token" query value
// with "***". Everything else is kept as it is.
//  - JSON: a key that is exactly "token" or "code" (also in JSON escaped inside a JSON string,
//    \"token\"), any whitespace around the colon, then a string value (its content becomes
//    ***, the quotes stay) or a number value (becomes ***). Other values are kept.
//  - URL: "?token=" or "&token=" followed by the value up to the next '&', '#', whitespace,
//    quote, backslash, '<', '>' or the end of the text.
std::string MaskSecrets(std::string_view text);
// False when MaskSecrets would keep the text as it is: it holds neither "token" nor "code".
bool MayHoldSecrets(std::string_view text);

// What a log line may hold, whatever a caller (or a peer behind it) hands in: one line of valid
// UTF-8. Control characters are escaped (\n, \r, \t, \xNN; C1 controls and the Unicode line
// separators \uNNNN), a byte that does not start a valid UTF-8 sequence becomes U+FFFD, and the
// line is cut after kMaxLineBytes with a marker that gives the size of the whole text.
// `totalBytes`, when not 0, is the size of a longer text that `text` was cut from: the line is
// then marked as cut in any case.
constexpr std::size_t kMaxLineBytes = 2048;
std::string SanitizeLine(std::string_view text, std::size_t totalBytes = 0);
// The same into `out` (cleared first), which keeps its storage from line to line.
void SanitizeInto(std::string& out, std::string_view text, std::size_t totalBytes = 0);

// The in-memory record keeps at most this many lines and this many bytes of text; the oldest
// lines go first.
constexpr std::size_t kRecordLines = 5000;
constexpr std::size_t kRecordBytes = 2 * 1024 * 1024;

}  // namespace engine::log
