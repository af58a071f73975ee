/*
 * Translates between the node tree and the canvas: it derives drawing rectangles from a node's
 * layout, gathers the roots to walk, resolves paths and forwards scene and time queries.
 */
#include "engine/gfx_node.h"

#include <cmath>

#include "engine/time.h"

namespace engine::gfx {

DrawXform DrawTransform(Node* n) {
    Vec2 size = n->RectSize();
    Vec2 scale = n->LossyScale();
    // A negative scale mirrors a node, but the drawn size has to stay positive.
    float w = size.x * std::fabs(scale.x), h = size.y * std::fabs(scale.y);
    Vec2 p = n->WorldPivot();
    // The node's pivot counts y from the bottom, the rect from the top: height 100 with pivot.y
    // 0.25 gives 75.
    Vec2f pivot{n->pivot.x * w, (1 - n->pivot.y) * h};
    DrawXform x;
    x.rect = RectF{p.x - pivot.x, p.y - pivot.y, w, h};
    x.degrees = -n->WorldRotationZ();  // counter-clockwise in the tree, clockwise on screen
    x.pivot = pivot;
    return x;
}

std::vector<Node*> Roots() {
    std::vector<Node*> out;
    out.push_back(&SceneManager::ActiveSceneRoot());
    for (auto& r : SceneManager::PersistentRoots()) out.push_back(r.get());
    return out;
}

Node* FindPath(Node* root, const std::string& path) {
    if (!root) return nullptr;
    const std::string& name = root->Name();
    if (path == name) return root;
    // The slash check stops a root "Menu" from matching "Menu2/Play"; "Menu/Play" searches for
    // "Play" below it.
    if (path.size() > name.size() + 1 && path.compare(0, name.size(), name) == 0 && path[name.size()] == '/')
        return root->Find(std::string_view(path).substr(name.size() + 1));
    return nullptr;
}

std::string ActiveSceneName() { return SceneManager::ActiveSceneName(); }
long long FrameCount() { return Time::frameCount(); }
double GameTime() { return Time::time(); }

}  // namespace engine::gfx
