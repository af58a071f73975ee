#pragma once
// A small demo scene of the engine core: a few nodes, a tween, a routine and a stored value.
namespace narvo {

inline constexpr const char* kDemoSceneName = "DemoScene";

// Registers "DemoScene" with the scene manager.
void RegisterDemoScene();

}  // namespace narvo
