/*
 * Cuts the bytes of a file descriptor into lines, runs each as a JSON command against the game and
 * writes the answers as single lines. ReadInput fills lines_, RunCommands takes them in order, and
 * Handle parses one and lets Run choose the action by its "cmd". A command that needs frames
 * leaves its answer in pending_, where AfterFrame counts frames or watches the game time until
 * Finish writes it. While pending_ is set no further line is run, so answers come out in the order
 * of the commands. The frame loop has to call both BeforeFrame and AfterFrame, because the first
 * serves the real clock and the second the fixed step.
 */
#include "engine/gfx/automation.h"

#include <poll.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/gfx/audio.h"
#include "engine/gfx/automation_ui.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite_cache.h"

namespace engine {
namespace {

using nlohmann::json;
// In bytes, without the newline. A line of exactly 1048576 bytes is still taken; one byte more and
// it is dropped.
constexpr std::size_t kMaxLine = 1 << 20;
// Turns the seconds of a wait into frames under the fixed step, so it has to match the step the
// game really runs at.
constexpr int kFrameRate = 60;
// Limits when InputEnded reads on, not the length of the queue: a single read of many short lines
// can take it past 64.
constexpr std::size_t kMaxLinesAhead = 64;
Automation* g_current = nullptr;

// Without indentation the text holds no raw newline, which keeps an answer on one line. Invalid
// UTF-8, say in a log text, is replaced instead of making dump throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Reads an optional whole-number field from 0 to `max`; sets `error` when it is anything else
// (a text, a fraction, a negative number, one above `max`, or one no integer type holds).
bool WholeField(const json& cmd, const char* key, long long fallback, long long max, long long& out,
                std::string& error) {
    // Set before any check, so `out` holds the fallback both when the key is absent and when the
    // value is refused.
    out = fallback;
    auto it = cmd.find(key);
    if (it == cmd.end()) return true;
    const json& v = *it;
    bool inRange = false;
    // The unsigned case has to come first, since is_number_integer is true for unsigned values
    // too. Read as signed, 18446744073709551615 would turn into -1.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(max);
        if (inRange) out = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        inRange = i >= 0 && i <= max;
        if (inRange) out = i;
    } else if (v.is_number_float()) {
        // Compared as a double before any conversion: 1e30 or NaN never reaches an integer.
        const double d = v.get<double>();
        // A float with no fraction counts as whole: 3.0 gives 3, while 2.5 is refused.
        inRange = d >= 0 && d <= static_cast<double>(max) && d == std::floor(d);
        if (inRange) out = static_cast<long long>(d);
    }
    if (!inRange) error = fmt::format("\"{}\" must be a whole number from 0 to {}", key, max);
    return inRange;
}

}  // namespace

bool AutomationCoordinate(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused.
    // `out` is left untouched on failure.
    if (!(d >= -kAutomationMaxCoordinate && d <= kAutomationMaxCoordinate)) return false;
    out = static_cast<float>(d);
    return true;
}

json AutomationError(const std::string& message) { return json{{"ok", false}, {"error", message}}; }

Automation::Automation(Host host, bool fixedStep, int in, std::FILE* out)
    : host_(std::move(host)), fixedStep_(fixedStep), in_(in), out_(out) {
    // The instance constructed last is the one Current returns.
    g_current = this;
}

Automation::~Automation() {
    // An older instance that goes away after a newer one was made must not clear the newer one's
    // registration.
    if (g_current == this) g_current = nullptr;
}

Automation* Automation::Current() { return g_current; }

// Flushed after each line, because a client on a pipe waits for the answer before it sends more
// and would otherwise hang on a full-buffered stream. With a null `out_` answers are dropped.
void Automation::Answer(const json& j) {
    if (!out_) return;
    std::string line = Dump(j);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

// Does at most one poll and one read. True means that bytes came in or that the end was found just
// now, not that a whole line is ready; a timeout, a closed channel or an interrupted read gives
// false.
bool Automation::ReadInput(int timeoutMs) {
    if (eof_ || in_ < 0) return false;
    pollfd p{in_, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    if (r <= 0) return false;
    char buf[65536];
    ssize_t n = ::read(in_, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        eof_ = true;
        // A last line without a newline still counts as a command, unless it was already being
        // dropped for its length.
        if (!buffer_.empty() && !discarding_) lines_.push_back(std::move(buffer_));
        buffer_.clear();
        return true;
    }
    if (n < 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (c == '\n') {
            if (discarding_)
                lines_.push_back(std::string());  // answered as bad JSON
            else
                lines_.push_back(std::move(buffer_));
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is gathered.
            buffer_.clear();
            discarding_ = false;
        } else if (!discarding_) {
            buffer_ += c;
            if (buffer_.size() > kMaxLine) {
                // From here on bytes are skipped up to the next newline, which then queues one
                // empty line. The client so gets exactly one answer for the over-long line and the
                // following one is read normally.
                discarding_ = true;
                buffer_.clear();
            }
        }
    }
    return true;
}

// Runs the commands read so far; under the fixed step it waits for more until one asks for
// frames (or the game quits).
void Automation::RunCommands(bool wait) {
    while (!pending_ && !platform::QuitRequested()) {
        // Takes what has already arrived without blocking; the inner loop then works through the
        // queue until a command sets pending_ or the game is to quit.
        ReadInput(0);
        while (!lines_.empty() && !pending_ && !platform::QuitRequested()) {
            std::string line = std::move(lines_.front());
            lines_.pop_front();
            // Lines of nothing but blanks are skipped without an answer. An empty string goes on
            // to Handle, since it may stand for an over-long line that is owed one.
            if (line.find_first_not_of(" \t\r") == std::string::npos && !line.empty()) continue;
            // No value means the command waits for frames; Finish writes its answer later.
            if (auto answer = Handle(line)) Answer(*answer);
        }
        if (pending_) return;
        // The queue has to be empty as well: a script piped in whole reaches its end of input long
        // before its last command has run.
        if (eof_ && lines_.empty()) {  // the session is over
            log::Info("Automation input closed");
            platform::Quit();
            return;
        }
        if (!wait) return;
        // The limit of 50 ms makes the loop look at QuitRequested again even when no input comes.
        ReadInput(50);  // nothing to do until the next command
    }
}

void Automation::BeforeFrame() {
    // On the real clock commands are taken as they come, between frames that run on.
    if (!fixedStep_ && !pending_) RunCommands(false);
}

bool Automation::InputEnded() {
    if (eof_) return true;
    // Without a descriptor there is no session that could end, so a running command is never cut
    // short.
    if (in_ < 0) return false;
    // Reading on while a command runs, but only a bounded number of lines ahead; past that, the
    // hang-up of the writer (a pipe without writers, a closed socket) is end enough.
    if (lines_.size() < kMaxLinesAhead) {
        ReadInput(0);
        return eof_;
    }
    // With no events asked for, poll still reports hang-up, error and an invalid descriptor, and
    // leaves unread data alone.
    pollfd p{in_, 0, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void Automation::AfterFrame() {
    if (pending_) {
        ++pending_->framesRun;
        // A real-clock wait goes by game time, other commands by frames. A wait of 0.5 begun at
        // 10.0 ends with the first frame whose time is at least 10.5, less 1e-9 for rounding.
        // Without a time function it ends after one frame. framesLeft is only counted down in the
        // second case.
        const bool done = pending_->until >= 0
                              ? !(host_.time && host_.time() + 1e-9 < pending_->until)
                              : --pending_->framesLeft <= 0;
        if (!done) {
            // A long step or wait ends with the session: nobody is left to read its answer.
            // Commands still queued behind it are a script piped in whole, which runs to its end.
            if (!lines_.empty()) return;
            if (!InputEnded() || !lines_.empty()) return;  // reading for the end may find more
            log::Warning("Automation input closed during \"{}\": stopped after {} frames",
                         pending_->command, pending_->framesRun);
            // Replaces the success prepared by Run. Finish still adds frame and time for step and
            // wait, so the client can see how far the game got.
            pending_->answer =
                AutomationError(fmt::format("input closed: \"{}\" stopped after {} frames",
                                            pending_->command, pending_->framesRun));
        }
        Finish();
    }
    // On the fixed step the game stands still after each frame until a command asks for more.
    if (fixedStep_) RunCommands(true);
}

void Automation::Finish() {
    // The answer and the stepAnswer flag are used before the reset, which destroys them. Frame and
    // time are read here, after the last frame, and not when the command was taken.
    json answer = std::move(pending_->answer);
    if (pending_->stepAnswer) {
        answer["frame"] = host_.frameCount ? host_.frameCount() : 0;
        answer["time"] = host_.time ? host_.time() : 0.0;
    }
    pending_.reset();
    Answer(answer);
}

// Must not be called while a command is pending: the new answer would overwrite the one stored
// there. RunCommands keeps to this by checking pending_ before each line.
std::optional<json> Automation::Handle(const std::string& line) {
    json cmd = json::parse(line, nullptr, false);
    if (cmd.is_discarded()) return AutomationError("bad JSON");
    if (!cmd.is_object()) return AutomationError("bad JSON: a command is an object");
    try {
        json answer = Run(cmd);
        if (pending_) {
            pending_->answer = std::move(answer);
            return std::nullopt;
        }
        return answer;
    } catch (const std::exception& e) {
        // A command may have asked for frames before it threw. Without the reset it would be
        // answered a second time when those frames had run.
        pending_.reset();
        return AutomationError(std::string("command failed: ") + e.what());
    }
}

json Automation::Run(const json& cmd) {
    auto it = cmd.find("cmd");
    if (it == cmd.end() || !it->is_string()) return AutomationError("missing \"cmd\"");
    const std::string name = it->get<std::string>();
    std::string error;
    // Sets up pending_ for a command that needs frames; Handle moves the answer into it. Zero
    // frames leave pending_ empty and are answered at once. The bound of 216000 frames fits the
    // int of framesLeft.
    auto runFrames = [&](long long frames, bool stepAnswer) {  // frames <= kAutomationMaxFrames
        if (frames <= 0) {
            json j{{"ok", true}};
            if (stepAnswer) {
                j["frame"] = host_.frameCount ? host_.frameCount() : 0;
                j["time"] = host_.time ? host_.time() : 0.0;
            }
            return j;
        }
        pending_ = Pending{};
        pending_->command = name;
        pending_->framesLeft = static_cast<int>(frames);
        pending_->stepAnswer = stepAnswer;
        return json{{"ok", true}};
    };

    if (name == "scene")
        return json{{"ok", true}, {"scene", host_.sceneName ? host_.sceneName() : ""}};
    if (name == "tree") {
        json j{{"ok", true}, {"scene", host_.sceneName ? host_.sceneName() : ""}};
        j["nodes"] = automation_ui::Tree();
        return j;
    }
    if (name == "step") {
        long long frames;
        if (!WholeField(cmd, "frames", 1, kAutomationMaxFrames, frames, error))
            return AutomationError(error);
        return runFrames(frames, true);
    }
    if (name == "wait") {
        auto s = cmd.find("seconds");
        // A missing or non-numeric value becomes -1, which the range check below refuses with the
        // same message.
        const double seconds = s != cmd.end() && s->is_number() ? s->get<double>() : -1;
        if (!(seconds >= 0 && seconds <= kAutomationMaxWaitSeconds))  // NaN fails as well
            return AutomationError(fmt::format("\"seconds\" must be a number from 0 to {}",
                                               kAutomationMaxWaitSeconds));
        // Rounded to the nearest frame: 0.25 s gives 15 frames, while 0.005 s gives 0.3, so none,
        // and is answered at once.
        if (fixedStep_) return runFrames(std::llround(seconds * kFrameRate), true);
        // One frame is asked for only so that pending_ exists; setting `until` then makes
        // AfterFrame go by time. Even a wait of 0 seconds lasts one frame here.
        json j = runFrames(1, true);
        pending_->until = (host_.time ? host_.time() : 0.0) + seconds;
        return j;
    }
    if (name == "tap" || name == "type") {
        json j = name == "tap" ? automation_ui::Tap(cmd) : automation_ui::Type(cmd);
        if (!j.value("ok", false)) return j;
        // Only the pending frame matters here; the returned object is dropped in favour of `j`. A
        // failed tap or type returned above and costs no frame.
        runFrames(1, false);
        return j;
    }
    if (name == "key") {
        auto k = cmd.find("key");
        if (k == cmd.end() || !k->is_string()) return AutomationError("missing \"key\"");
        json j = automation_ui::Key(k->get<std::string>());
        if (!j.value("ok", false)) return j;
        runFrames(1, false);
        return j;
    }
    if (name == "focus") {
        auto g = cmd.find("gained");
        if (g == cmd.end() || !g->is_boolean())
            return AutomationError("\"gained\" must be true or false");
        platform::RaiseFocus(g->get<bool>());
        return runFrames(1, false);
    }
    if (name == "screenshot") {
        auto f = cmd.find("file");
        if (f == cmd.end() || !f->is_string() || f->get<std::string>().empty())
            return AutomationError("missing \"file\"");
        Renderer* r = Renderer::Current();
        if (!r) return AutomationError("no renderer");
        // Redrawing first puts the changes of earlier commands into the picture, although this
        // command runs no frame itself.
        if (host_.redraw) host_.redraw();
        if (!r->SaveScreenshot(f->get<std::string>()))
            return AutomationError("screenshot could not be written");
        return json{{"ok", true}, {"file", f->get<std::string>()}};
    }
    if (name == "logs") {
        long long since;
        // Up to 2^53 every whole number has an exact double, so an index sent as a float still
        // names the same entry.
        if (!WholeField(cmd, "since", 0, kAutomationMaxIndex, since, error))
            return AutomationError(error);
        json lines = json::array();
        for (auto& l : log::LinesSince(std::size_t(since)))
            lines.push_back({{"i", l.index}, {"level", log::LevelName(l.level)}, {"text", l.text}});
        return json{{"ok", true}, {"lines", std::move(lines)}, {"next", log::NextIndex()}};
    }
    if (name == "sounds") {
        long long since;
        if (!WholeField(cmd, "since", 0, kAutomationMaxIndex, since, error))
            return AutomationError(error);
        json sounds = json::array();
        for (auto& s : audio::SoundsSince(std::size_t(since)))
            sounds.push_back({{"i", s.index},
                              {"clip", s.clip},
                              {"volume", s.volume},
                              {"time", s.time},
                              {"music", s.music}});
        return json{{"ok", true}, {"sounds", std::move(sounds)}, {"next", audio::NextSoundIndex()}};
    }
    if (name == "drawing") {
        // Without a drawStats function the answer holds nothing but "ok".
        json j = host_.drawStats ? host_.drawStats() : json::object();
        j["ok"] = true;
        return j;
    }
    if (name == "memory") {
        json j{{"ok", true}};
        // Without an open renderer "sprites" is left out, not given as zeros, so clients have to
        // check for the key.
        if (Renderer* r = Renderer::Current(); r && r->IsOpen()) {
            const SpriteCache::Usage u = r->Sprites().CurrentUsage();
            j["sprites"] = {{"textures", u.textures}, {"bytes", u.textureBytes},
                            {"pieces", u.pieces},     {"pieceBytes", u.pieceBytes},
                            {"copies", u.copies},     {"copyBytes", u.copyBytes}};
            json largest = json::array();
            for (const auto& [sprite, w, h] : u.largest) largest.push_back({sprite, w, h});
            j["sprites"]["largest"] = std::move(largest);
            j["sprites"]["piecesBySprite"] = u.pieceBytesBySprite;
        }
        const audio::Usage a = audio::CurrentUsage();
        j["sounds"] = {{"samples", a.sampleBytes}, {"device", a.deviceBytes}};
#if defined(__GLIBC__)
        const struct mallinfo2 m = mallinfo2();
        j["heap"] = {{"inUse", m.uordblks}, {"free", m.fordblks}, {"mapped", m.hblkhd}};
#endif
        return j;
    }
    if (name == "opened") return json{{"ok", true}, {"urls", platform::OpenedUrls()}};
    if (name == "quit") {
        // The answer still goes out, since RunCommands writes it before it looks at QuitRequested
        // again.
        platform::Quit();
        return json{{"ok", true}};
    }
    return AutomationError("unknown command: " + name);
}

}  // namespace engine
