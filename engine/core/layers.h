#pragma once
// Layers above the core (window/rendering/input, audio, automation, the game) plug into
// build/narvo through this registry: app/main.cpp calls InstallLayers() once after the engine
// exists and the data directory is set, then RunLayers() or its own frame loop.
#include <functional>
#include <string>

#include "engine/core/launch_options.h"

namespace engine {

class Engine;

struct Layer {
    std::string name;
    // Called once, in registration order. Returning false aborts start-up (exit code 1).
    std::function<bool(const LaunchOptions&, Engine&)> install;
    // Optional: takes over the frame loop (e.g. automation reading commands); returns the exit
    // code. The first registered layer with a `run` wins.
    std::function<int(const LaunchOptions&, Engine&)> run;
    // Optional: called after the loop ends, in reverse registration order (e.g. --screenshot).
    std::function<void(const LaunchOptions&, Engine&)> shutdown;
    // True when the layer opens a window: without --frames the loop then runs until quit
    // (otherwise a run without a window stops after kDefaultHeadlessFrames).
    bool window = false;
};

constexpr int kDefaultHeadlessFrames = 600;

// Adds a layer (call before InstallLayers).
void RegisterLayer(Layer layer);
// Installs every registered layer; false when one failed.
bool InstallLayers(const LaunchOptions& options, Engine& engine);
// True when a registered layer opens a window.
bool HasWindowLayer();
// True when a registered layer takes over the loop.
bool HasLoopLayer();
// Runs the loop of the first layer that has one; returns its exit code (0 when none).
int RunLoopLayer(const LaunchOptions& options, Engine& engine);
// Calls the shutdown functions.
void ShutdownLayers(const LaunchOptions& options, Engine& engine);

}  // namespace engine
