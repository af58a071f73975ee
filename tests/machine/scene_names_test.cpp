// The shipped scenes keep the naming rules that tests, QA scripts and automation find nodes by:
// no two active siblings share a name, buttons are named "...Button" with their caption in
// "Label", and rows made from a template ("Row#key") never sit beside an active template.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/widgets.h"
#include "scenes/scene_trees.h"
#include "tests/support/game_world.h"

using namespace narvo::test;

namespace {

std::vector<std::string> NamingFaults(const engine::Node& root) {
    std::vector<std::string> faults;
    std::multimap<std::string, const engine::Node*> byName;
    std::vector<const engine::Node*> stack{&root};
    while (!stack.empty()) {
        const engine::Node* n = stack.back();
        stack.pop_back();
        byName.emplace(n->Name(), n);
        std::set<std::string> activeNames;
        for (const auto& child : n->Children()) {
            if (child->ActiveSelf() && !activeNames.insert(child->Name()).second)
                faults.push_back("two active siblings named " + child->Path());
            stack.push_back(child.get());
        }
        if (n->GetComponent<engine::Button>()) {
            const std::string& name = n->Name();
            const std::string base = name.substr(0, name.find('#'));
            if (base.size() < 6 || base.compare(base.size() - 6, 6, "Button") != 0)
                faults.push_back("button not named ...Button: " + n->Path());
            for (const auto& child : n->Children())
                if (child->GetComponent<engine::Text>() && child->Name() != "Label")
                    faults.push_back("button caption not named Label: " + child->Path());
        }
    }
    for (const auto& [name, node] : byName) {
        const auto hash = name.find('#');
        if (hash == std::string::npos) continue;
        const std::string templateName = name.substr(0, hash);
        auto [from, to] = byName.equal_range(templateName);
        for (auto it = from; it != to; ++it) {
            const engine::Node* templ = it->second;
            if (templ->IsAncestorOf(node)) continue;  // the container named after its rows
            if (templ->ActiveSelf()) faults.push_back("template is active: " + templ->Path());
            if (templ->Parent() == node->Parent())
                faults.push_back("template inside its container: " + templ->Path());
        }
    }
    return faults;
}

}  // namespace

TEST(SceneNames, ShippedGameSceneSignedIn) {
    GameWorld w;
    w.Deliver(GameDataFrame(1250, 40, 2));
    w.Step(3);
    const auto faults = NamingFaults(w.Root());
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST(SceneNames, ShippedStartupAndSplashScenes) {
    engine::Engine engine;
    for (auto* build : {&Trelvani::BuildStartupScene, &Trelvani::BuildSplashScene}) {
        engine::Node root("Scene");
        build(&root);
        const auto faults = NamingFaults(root);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    }
}

// The check itself finds each kind of fault.
TEST(SceneNames, CheckFindsEachFault) {
    engine::Engine engine;
    engine::Node root("Scene");
    root.AddChild("Twin");
    root.AddChild("Twin");
    root.AddChild("Ok").AddComponent<engine::Button>();
    engine::Node& list = root.AddChild("List");
    list.AddChild("Row");  // an active template inside the container it fills
    list.AddChild("Row#1");
    engine::Node& button = root.AddChild("PlayButton");
    button.AddComponent<engine::Button>();
    button.AddChild("Caption").AddComponent<engine::Text>();
    const auto faults = NamingFaults(root);
    EXPECT_EQ(faults.size(), 5u) << ::testing::PrintToString(faults);
}
