/*
 * Turns the launch options into a loaded configuration and a set of registered scenes. InstallGame
 * picks the base path with ResolveConfigPath, then either loads that file alone or has
 * LoadLayeredConfig merge the player's file over it. The result moves into the process-wide
 * Assets(), which the scene builders read, so it must be filled before a scene is built. A
 * configuration failure comes back as text in GameBoot::error, before Assets() is touched or a
 * scene registered.
 */
#include "scenes/game_boot.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/launch_options.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "scenes/game_assets.h"
#include "scenes/game_scene.h"
#include "scenes/scene_trees.h"
#include "shell/configs.h"
#include "shell/scene_name.h"

namespace Trelvani {
namespace {

constexpr const char* kDefaultConfig = "config/development.json";
// A player's own configuration, in the user configuration directory.
constexpr const char* kUserConfig = "config.json";
// The installed default, below the installed tree's share directory.
constexpr const char* kInstalledConfig = "config/production.json";
// A configuration is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// Resolves the Linux link to the running binary, so the result does not depend on the working
// directory. When the link cannot be read the path is empty, and the search in ResolveConfigPath
// skips its loop.
std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

// The first match wins. A path given as the option is returned without checking that it exists, so
// a mistyped one surfaces as a load error instead of silently falling back to another
// configuration.
std::string ResolveConfigPath(const std::string& configOption) {
    if (!configOption.empty()) return configOption;
    std::error_code ec;
    // An installed game plays against the production back end its package ships.
    if (std::string share = engine::platform::InstalledShareDir(); !share.empty())
        return (std::filesystem::path(share) / kInstalledConfig).string();
    if (std::filesystem::is_regular_file(kDefaultConfig, ec)) return kDefaultConfig;
    for (auto dir = ExecutableDir(); !dir.empty(); dir = dir.parent_path()) {
        auto candidate = dir / kDefaultConfig;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        // The parent of the root directory is the root itself, so without this break the loop
        // would never end there.
        if (dir == dir.parent_path()) break;
    }
    return kDefaultConfig;  // missing: the loader names it in its error
}

std::string UserConfigPath() {
    std::error_code ec;
    auto user = std::filesystem::path(engine::platform::UserConfigDir()) / kUserConfig;
    return std::filesystem::is_regular_file(user, ec) ? user.string() : std::string();
}

MainConfigLoadResult LoadLayeredConfig(const std::string& basePath, const std::string& userPath) {
    MainConfigLoadResult result;
    auto readObject = [&](const std::string& path, nlohmann::json& out) {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        if (in) {
            // One byte more than the limit is requested, so an oversized file shows itself without
            // being read whole: 1048576 bytes pass, 1048577 are refused.
            text.resize(kMaxConfigBytes + 1);
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
        }
        // A file shorter than the buffer also sets the fail bit, but together with end-of-file;
        // failure without end-of-file means the open or the read went wrong.
        if (!in && !in.eof()) {
            result.error = "cannot read configuration file " + path;
        } else if (text.size() > kMaxConfigBytes) {
            result.error = "configuration file " + path + ": larger than 1 MiB";
        } else {
            // With exceptions off, malformed JSON yields a discarded value, which is not an object
            // and so meets the same error.
            out = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
            if (!out.is_object())
                result.error = "configuration file " + path + ": not a JSON object";
        }
        return result.error.empty();
    };
    nlohmann::json merged, user;
    if (!readObject(basePath, merged) || !readObject(userPath, user)) return result;
    // The merge covers top-level keys only: a nested object in the player's file replaces the
    // base's whole object.
    for (auto& [key, value] : user.items()) merged[key] = value;
    result = ParseMainConfig(merged.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!result.config)
        result.error = "configuration file " + userPath + " over " + basePath + ": " + result.error;
    return result;
}

GameBoot InstallGame(const engine::LaunchOptions& options) {
    GameBoot boot;
    // --config names the whole configuration. Without it an installed game reads the default it
    // ships, and a player's own file, when there is one, changes the keys it holds; a build tree
    // reads its development configuration alone.
    const std::string configPath = ResolveConfigPath(options.configFile);
    const bool installed = !engine::platform::InstalledShareDir().empty();
    const std::string userPath =
        options.configFile.empty() && installed ? UserConfigPath() : std::string();
    engine::log::Info("Configuration {}", configPath);
    MainConfigLoadResult loaded;
    if (userPath.empty()) {
        loaded = LoadMainConfig(configPath);
    } else {
        engine::log::Info("Configuration {}", userPath);
        loaded = LoadLayeredConfig(configPath, userPath);
    }
    if (!loaded.config) {
        boot.error = loaded.error;
        return boot;
    }
    GameAssets& assets = Assets();
    // Assigned in place, so the address of mainConfig that the scene builders hand to components
    // stays the same.
    assets.mainConfig = std::move(*loaded.config);
    Configs::SetInstagramUrl(assets.mainConfig.InstagramUrl());

    using engine::SceneManager;
    SceneManager::RegisterScene(kStartupSceneName,
                                [](engine::Node& root) { BuildStartupScene(&root); });
    SceneManager::RegisterScene(SceneName::SplashScene,
                                [](engine::Node& root) { BuildSplashScene(&root); });
    SceneManager::RegisterScene(SceneName::GameScene,
                                [](engine::Node& root) { BuildGameScene(&root); });
    boot.firstScene = kStartupSceneName;
    return boot;
}

}  // namespace Trelvani
