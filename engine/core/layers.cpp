/*
 * Keeps one process-wide list of layers, whose registration order decides what happens. Installs
 * go forward and stop at the first failure, the first layer with a `run` gets the loop, and
 * shutdowns go backward.
 */
#include "engine/core/layers.h"

#include <vector>

#include "engine/base/log.h"
#include "engine/core/core_internal.h"

namespace engine {

namespace {
std::vector<Layer>& Layers() {
    static std::vector<Layer> v;
    return v;
}
}  // namespace

void RegisterLayer(Layer layer) { Layers().push_back(std::move(layer)); }

bool InstallLayers(const LaunchOptions& options, Engine& engine) {
    for (auto& l : Layers()) {
        if (!l.install) continue;
        // Stays false if the guarded call ends without assigning a result, which then counts as a
        // failed install.
        bool ok = false;
        Guarded([&] { return "install of layer " + l.name; },
                [&] { ok = l.install(options, engine); });
        if (!ok) {
            log::Error("layer {} could not be installed", l.name);
            return false;
        }
    }
    return true;
}

bool HasWindowLayer() {
    for (auto& l : Layers())
        if (l.window) return true;
    return false;
}

bool HasLoopLayer() {
    for (auto& l : Layers())
        if (l.run) return true;
    return false;
}

int RunLoopLayer(const LaunchOptions& options, Engine& engine) {
    for (auto& l : Layers())
        if (l.run) return l.run(options, engine);
    return 0;
}

// Install results are not recorded, so a shutdown function must cope with its own install having
// failed or never run.
void ShutdownLayers(const LaunchOptions& options, Engine& engine) {
    auto& v = Layers();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (it->shutdown)
            Guarded([&] { return "shutdown of layer " + it->name; },
                    [&] { it->shutdown(options, engine); });
}

}  // namespace engine
