#pragma once
// Scene names. The start-up scene has no constant: it is the first scene the application opens.

namespace Trelvani::SceneName {

inline constexpr const char* SplashScene = "SplashScene";
inline constexpr const char* GameScene = "GameScene";
inline constexpr const char* BattlegroundScene = "BattlegroundScene";
// Reserved; nothing loads them.
inline constexpr const char* SpectatorScene = "SpectatorScene";
inline constexpr const char* ArenaScene = "ArenaScene";

}  // namespace Trelvani::SceneName
