#pragma once
// The game's entry into the engine: loads the deployment configuration, registers the scenes and
// names the first one to load.
#include <string>

namespace engine {
struct LaunchOptions;
}

namespace Trelvani {

struct GameBoot {
    // Empty on success. Otherwise a one-line reason (missing or malformed configuration, a
    // missing key): the caller prints it and exits with code 2.
    std::string error;
    // The scene to load first ("StartupScene") when `error` is empty.
    std::string firstScene;
};

// The configuration: the file named by --config. Else, in an installed tree, its
// share/narvo/config/production.json, with the keys of the player's own config.json in the user
// configuration directory ($XDG_CONFIG_HOME/narvo) taking the place of the default's where that
// file exists; in a build directory "config/development.json" in the working directory, then
// next to the executable and in its parent directories.
GameBoot InstallGame(const engine::LaunchOptions& options);

// The configuration file InstallGame reads for `configOption` (the --config value, empty when
// not given), before the player's own file. Exposed for tests.
std::string ResolveConfigPath(const std::string& configOption);
// The player's own configuration file, or empty when there is none.
std::string UserConfigPath();

}  // namespace Trelvani
