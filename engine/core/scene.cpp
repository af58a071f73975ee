// Scene registry and the scene manager's view of the world.
#include "engine/core/scene.h"

#include <map>
#include <stdexcept>

#include "engine/base/log.h"
#include "engine/core/core_internal.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"

namespace engine {

namespace {
// The map is created on the first call, so a scene can be registered from a static initializer in
// another source file. std::less<> lets HasScene look up a string_view without building a
// std::string.
std::map<std::string, SceneBuilder, std::less<>>& Registry() {
    static std::map<std::string, SceneBuilder, std::less<>> r;
    return r;
}

// Turns a call without a running engine into an exception instead of a null dereference.
World& RequireWorld() {
    World* w = CurrentWorld();
    if (!w) throw std::logic_error("no engine::Engine is running");
    return *w;
}
}  // namespace

// Returns a copy of the builder. An unknown name gives an empty std::function, which throws when
// called, so test the result first.
SceneBuilder FindSceneBuilder(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? SceneBuilder{} : it->second;
}

void SceneManager::RegisterScene(std::string name, SceneBuilder builder) {
    Registry()[std::move(name)] = std::move(builder);
}

bool SceneManager::HasScene(std::string_view name) {
    return Registry().find(name) != Registry().end();
}

std::vector<std::string> SceneManager::SceneNames() {
    std::vector<std::string> out;
    // Names come out in the map's sorted order, not in the order of registration.
    for (const auto& [k, v] : Registry()) out.push_back(k);
    return out;
}

void SceneManager::LoadScene(std::string name) {
    World& w = RequireWorld();
    if (!HasScene(name)) {
        log::Error("scene {} is not registered", name);
        return;
    }
    // Only the request is stored here; a second call before the load overwrites the first.
    w.pendingScene = std::move(name);
    w.hasPendingScene = true;
}

const std::string& SceneManager::PendingSceneName() {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kEmpty;
    World& w = RequireWorld();
    return w.hasPendingScene ? w.pendingScene : kEmpty;
}

const std::string& SceneManager::ActiveSceneName() { return RequireWorld().sceneName; }

Node& SceneManager::ActiveSceneRoot() { return *RequireWorld().sceneRoot; }

void SceneManager::DontDestroyOnLoad(Node* node) {
    World& w = RequireWorld();
    if (!node || node->tornDown_ || node->dying_) return;
    // A node without a parent is a persistent root, the scene root or a detached node, and the
    // checks below tell them apart in that order.
    if (!node->Parent()) {
        for (auto& p : w.persistent)
            if (p.get() == node) return;  // already persistent
        if (w.sceneRoot.get() == node) {
            log::Warning("DontDestroyOnLoad: the scene root itself cannot be kept");
            return;
        }
        log::Warning("DontDestroyOnLoad: {} is not in the world", node->name);
        return;
    }
    if (!node->InWorld()) {
        log::Warning("DontDestroyOnLoad: {} is not in the world", node->name);
        return;
    }
    // From here until the push_back this local is the node's owner. Moving the unique_ptr leaves
    // the raw pointer valid for the calls that follow.
    std::unique_ptr<Node> owned = NodeAccess::Detach(node);
    if (!owned) return;
    node->isWorldRoot_ = true;
    w.persistent.push_back(std::move(owned));
    NodeAccess::RefreshFlags(node);
    NodeAccess::SyncSubtree(node);
}

const std::vector<std::unique_ptr<Node>>& SceneManager::PersistentRoots() {
    return RequireWorld().persistent;
}

double SceneManager::LastLoadTime() { return RequireWorld().lastLoadTime; }
long long SceneManager::LastLoadFrame() { return RequireWorld().lastLoadFrame; }
Event<const std::string&>& SceneManager::OnSceneLoaded() { return RequireWorld().onSceneLoaded; }

}  // namespace engine
