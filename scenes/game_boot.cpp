#include "scenes/game_boot.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/launch_options.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/platform.h"
#include "engine/scene.h"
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

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::string ResolveConfigPath(const std::string& configOption) {
    if (!configOption.empty()) return configOption;
    std::error_code ec;
    auto user = std::filesystem::path(engine::platform::UserConfigDir()) / kUserConfig;
    if (std::filesystem::is_regular_file(user, ec)) return user.string();
    // An installed game plays against the production back end its package ships.
    if (std::string share = engine::platform::InstalledShareDir(); !share.empty())
        return (std::filesystem::path(share) / kInstalledConfig).string();
    if (std::filesystem::is_regular_file(kDefaultConfig, ec)) return kDefaultConfig;
    for (auto dir = ExecutableDir(); !dir.empty(); dir = dir.parent_path()) {
        auto candidate = dir / kDefaultConfig;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        if (dir == dir.parent_path()) break;
    }
    return kDefaultConfig;  // missing: the loader names it in its error
}

GameBoot InstallGame(const engine::LaunchOptions& options) {
    GameBoot boot;
    const std::string configPath = ResolveConfigPath(options.configFile);
    engine::log::Info("Configuration {}", configPath);
    MainConfigLoadResult loaded = LoadMainConfig(configPath);
    if (!loaded.config) {
        boot.error = loaded.error;
        return boot;
    }
    GameAssets& assets = Assets();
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
