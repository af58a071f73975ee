#pragma once
// The parsed command line of build/narvo, readable by every layer.
//   narvo [--config FILE] [--data-dir DIR] [--headless] [--fixed-step] [--frames N]
//         [--screenshot FILE] [--automation] [--pictures DIR] [--renderer NAME] [--help]
//         [--version]
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct LaunchOptions {
    std::string configFile;      // --config FILE ("" = built-in configuration)
    std::string dataDir;         // --data-dir DIR (resolved: the default data dir when not given)
    bool dataDirGiven = false;   // true when --data-dir was on the command line
    bool headless = false;       // --headless: SDL dummy drivers, offscreen rendering
    bool fixedStep = false;      // --fixed-step: 1/60 s per frame, as fast as possible
    int frames = -1;             // --frames N (-1 = not given)
    std::string screenshotFile;  // --screenshot FILE (written after the last frame)
    bool automation = false;     // --automation: JSON commands on stdin, answers on stdout
    std::string picturesDir;     // --pictures DIR: the folder the picture picker lists
    std::string renderer;        // --renderer NAME: SDL render driver of the window ("" = choose)
    bool help = false;           // --help
    bool version = false;        // --version
};

// Parses argv (argv[0] skipped). On an unknown flag or a missing/bad value returns nullopt and
// sets `error` to a one-line reason.
std::optional<LaunchOptions> ParseLaunchOptions(int argc, const char* const* argv,
                                                std::string* error = nullptr);
// The usage text (several lines, ending with a newline).
std::string LaunchUsage();

// The options the process was started with (set by app/main.cpp; defaults until then).
const LaunchOptions& CurrentLaunchOptions();
void SetCurrentLaunchOptions(const LaunchOptions& options);

}  // namespace engine
