// Command line of build/narvo.
#include "engine/core/launch_options.h"

#include <charconv>
#include <string_view>

namespace engine {

namespace {
// A single object for the whole process, built on the first call, so it can be read during static
// initialization of other sources as well.
LaunchOptions& Current() {
    static LaunchOptions o;
    return o;
}
}  // namespace

std::string LaunchUsage() {
    // Kept in step with ParseLaunchOptions by hand: a new flag needs an entry here and a branch
    // there.
    return "usage: narvo [--config FILE] [--data-dir DIR] [--headless] [--fixed-step] [--frames "
           "N]\n"
           "             [--screenshot FILE] [--automation] [--pictures DIR] [--renderer NAME]\n"
           "             [--help] [--version]\n"
           "  --config FILE      deployment configuration (default: the installed production\n"
           "                     one, changed by $XDG_CONFIG_HOME/narvo/config.json)\n"
           "  --data-dir DIR     where the client writes (default $XDG_DATA_HOME/narvo or\n"
           "                     ~/.local/share/narvo); created if missing\n"
           "  --headless         no window: SDL dummy video and audio, offscreen rendering\n"
           "  --fixed-step       1/60 s per frame, as fast as possible\n"
           "  --frames N         stop after N frames\n"
           "  --screenshot FILE  write a PNG of the last frame\n"
           "  --automation       read JSON commands on stdin, answer on stdout\n"
           "  --pictures DIR     the folder the picture picker lists (default: the pictures\n"
           "                     folder of xdg-user-dir, else ~/Pictures)\n"
           "  --renderer NAME    SDL render driver of the window: software, opengl, opengles2,\n"
           "                     ... (default: the SDL_RENDER_DRIVER hint, else the hardware\n"
           "                     renderer, or software when OpenGL is a software rasterizer)\n"
           "  --help             show this text\n"
           "  --version          print the version and exit\n";
}

// Reads the arguments from left to right and stops at the first bad one; the half-filled options
// are then dropped. A repeated flag overwrites the earlier value, so "--frames 5 --frames 9" gives
// 9. On success `error` is left untouched.
std::optional<LaunchOptions> ParseLaunchOptions(int argc, const char* const* argv,
                                                std::string* error) {
    LaunchOptions o;
    auto fail = [&](std::string why) -> std::optional<LaunchOptions> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        // A null entry becomes "", which matches no flag and ends as an unknown argument.
        std::string_view a = argv[i] ? argv[i] : "";
        // Takes the next argument as the flag's value and moves i past it, so the loop does not
        // read it as a flag. When it is missing, null or empty, neither `out` nor i changes.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc || !argv[i + 1]) return false;
            std::string_view v = argv[i + 1];
            if (v.empty()) return false;
            out = std::string(v);
            ++i;
            return true;
        };
        if (a == "--config") {
            if (!value(o.configFile)) return fail("--config needs a file");
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return fail("--data-dir needs a directory");
            o.dataDirGiven = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fixed-step") {
            o.fixedStep = true;
        } else if (a == "--frames") {
            std::string v;
            if (!value(v)) return fail("--frames needs a number");
            int n = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // All three tests are needed: "12x" parses as 12 but p stops at the x, a number too
            // large for int sets ec, and "-5" parses fully but is below 0.
            if (ec != std::errc() || p != v.data() + v.size() || n < 0)
                return fail("--frames needs a whole number >= 0, not '" + v + "'");
            o.frames = n;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotFile)) return fail("--screenshot needs a file");
        } else if (a == "--pictures") {
            if (!value(o.picturesDir)) return fail("--pictures needs a directory");
        } else if (a == "--renderer") {
            if (!value(o.renderer)) return fail("--renderer needs a driver name");
            // Only names of up to 32 lower-case letters and digits pass: "opengles2" does,
            // "OpenGL" does not. An empty name was already refused by value().
            bool plain = o.renderer.size() <= 32;
            for (char c : o.renderer)
                plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
            if (!plain)
                return fail(
                    "--renderer needs a driver name (lower-case letters and digits), not '" +
                    o.renderer + "'");
        } else if (a == "--automation") {
            o.automation = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this flag, so a bad argument later on the line still makes the
            // whole call fail.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            return fail("unknown argument '" + std::string(a) + "'");
        }
    }
    return o;
}

const LaunchOptions& CurrentLaunchOptions() { return Current(); }
// Assigns into the shared object, so references obtained earlier from CurrentLaunchOptions see the
// new values. Nothing locks it, so no other thread may be reading meanwhile.
void SetCurrentLaunchOptions(const LaunchOptions& options) { Current() = options; }

}  // namespace engine
