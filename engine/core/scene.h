#pragma once
// Scenes: builders registered by name; one active scene at a time, plus persistent roots.
//
// LoadScene(name) takes effect at the end of the frame (after deferred destroys): the old
// scene's tree is destroyed (OnDisable, OnDestroy, routines stopped, tweens killed), a new root
// node named after the scene is made (canvas-sized: anchors stretched over the 720 x 1280
// canvas), the builder fills it, and then the whole tree gets Awake/OnEnable in tree order.
// Called outside a frame (before the loop starts), the load happens at the beginning of the next
// frame, before its BeginFrame hooks. The level load time is the game time at the start of the
// frame that follows the load, so Time::timeSinceLevelLoad() is 0 in the new scene's first frame.
//
// Before any load the engine has an empty scene named "" whose root tests may fill directly.
// All functions need a live engine::Engine (see loop.h). Main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/event.h"

namespace engine {

class Node;

using SceneBuilder = std::function<void(Node& root)>;

class SceneManager {
public:
    // Registers (or replaces) the builder of a scene. The registry is process-wide and may be
    // filled before the engine exists.
    static void RegisterScene(std::string name, SceneBuilder builder);
    static bool HasScene(std::string_view name);
    static std::vector<std::string> SceneNames();

    // Requests a scene load at the end of the current frame (the last request in a frame wins).
    // An unregistered name is logged as an error and changes nothing. Loading the active scene
    // again rebuilds it.
    static void LoadScene(std::string name);
    // The requested scene not yet loaded, or "".
    static const std::string& PendingSceneName();

    static const std::string& ActiveSceneName();
    // The root of the active scene (canvas-sized, named after the scene).
    static Node& ActiveSceneRoot();

    // Keeps a node across scene loads: it is moved (with its subtree) out of its parent to the
    // end of the persistent roots, laid out on the canvas. Already persistent: nothing happens.
    static void DontDestroyOnLoad(Node* node);
    static const std::vector<std::unique_ptr<Node>>& PersistentRoots();
    // Calls f(Node*) with the active scene's root, then with each persistent root: the roots in
    // drawing order.
    template <typename F>
    static void ForEachRoot(F&& f) {
        f(&ActiveSceneRoot());
        for (const auto& root : PersistentRoots()) f(root.get());
    }

    // Game time (Time::time()) and frame at which the last scene load took effect.
    static double LastLoadTime();
    static long long LastLoadFrame();
    // Raised after a scene was built and awoken, with its name.
    static Event<const std::string&>& OnSceneLoaded();
};

// Shortcuts.
inline void LoadScene(std::string name) { SceneManager::LoadScene(std::move(name)); }
inline void DontDestroyOnLoad(Node* node) { SceneManager::DontDestroyOnLoad(node); }

}  // namespace engine
