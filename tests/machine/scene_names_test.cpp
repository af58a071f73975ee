// The shipped scenes keep the naming rules that tests, QA scripts and automation find nodes by:
// no two active siblings share a name, buttons are named "...Button" with their caption in
// "Label", rows made from a template ("Row#key") never sit beside an active template, and a node
// a component's field points at is named after the field and lies under that component's node.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/champs/champ_view.h"
#include "features/help/help_manager.h"
#include "features/leaderboard/leaderboard_manager.h"
#include "features/shop/shop_manager.h"
#include "features/vip/vip_manager.h"
#include "machine/bajak_view.h"
#include "machine/machine_manager.h"
#include "scene_services/general_popup_manager.h"
#include "scene_services/other_profile.h"
#include "scene_services/sidemenu_manager.h"
#include "scene_services/tooltip_manager.h"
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

// The node name a field's node carries: the field without its underscore, capitalised, with a
// trailing "Btn" written "Button" (`_chooseBtn` -> "ChooseButton").
std::string FieldNodeName(std::string field) {
    if (!field.empty() && field.front() == '_') field.erase(0, 1);
    if (!field.empty())
        field.front() = char(std::toupper(static_cast<unsigned char>(field.front())));
    if (field.size() >= 3 && field.compare(field.size() - 3, 3, "Btn") == 0)
        field.replace(field.size() - 3, 3, "Button");
    return field;
}

const engine::Node* NodeOf(const engine::Weak<engine::Node>& w) { return w.get(); }
template <typename T>
const engine::Node* NodeOf(const engine::Weak<T>& w) {
    return w.get() ? w.get()->node() : nullptr;
}

// One field of a component of the scene: the component's node and the field's node.
struct FieldCase {
    const char* field;
    std::function<std::pair<const engine::Node*, const engine::Node*>(engine::Node& root)> nodes;
};

template <typename C, typename F>
FieldCase Field(const char* name, F C::*member) {
    return {name,
            [member](engine::Node& root) -> std::pair<const engine::Node*, const engine::Node*> {
                C* component = root.GetComponentInChildren<C>(true);
                if (!component) return {nullptr, nullptr};
                return {component->node(), NodeOf(component->*member)};
            }};
}

}  // namespace

TEST(SceneNames, FieldNodeNameFollowsTheField) {
    EXPECT_EQ(FieldNodeName("_chooseBtn"), "ChooseButton");
    EXPECT_EQ(FieldNodeName("_container"), "Container");
    EXPECT_EQ(FieldNodeName("_spinButton"), "SpinButton");
    EXPECT_EQ(FieldNodeName("_btn"), "Button");
}

// The fields of the game scene's components, each found on the shipped scene.
TEST(SceneNames, FieldNodesAreNamedAfterTheirFieldsInsideTheirComponent) {
    GameWorld w;
    using namespace Trelvani;
    const FieldCase cases[] = {
        Field("_container", &OtherProfileView::_container),
        Field("_bubbleImage", &OtherProfileView::_bubbleImage),
        Field("_usernameText", &OtherProfileView::_usernameText),
        Field("_avatarImage", &OtherProfileView::_avatarImage),
        Field("_reportBtn", &OtherProfileView::_reportBtn),
        Field("_panel", &OtherProfileView::_panel),
        Field("_container", &TooltipManager::_container),
        Field("_bubbleImage", &TooltipManager::_bubbleImage),
        Field("_contentText", &TooltipManager::_contentText),
        Field("_sidemenuPanel", &SidemenuManager::_sidemenuPanel),
        Field("_fullLayerButton", &SidemenuManager::_fullLayerButton),
        Field("_closeButton", &SidemenuManager::_closeButton),
        Field("_panel", &GeneralPopupManager::_panel),
        Field("_text", &GeneralPopupManager::_text),
        Field("_paketPemulaHematBtn", &ShopManager::_paketPemulaHematBtn),
        Field("_paketPemulaHematPanel", &ShopManager::_paketPemulaHematPanel),
        Field("_closeBtn", &Leaderboard::LeaderboardManager::_closeBtn),
        Field("_attackerCard", &BajakView::_attackerCard),
        Field("_defenderCard", &BajakView::_defenderCard),
        Field("_spinButton", &MachineManager::_spinButton),
        Field("_vipPopup", &VIPManager::_vipPopup),
        Field("_vipPurchaseBtn", &VIPManager::_vipPurchaseBtn),
        Field("_vipStatusPanel", &VIPManager::_vipStatusPanel),
        Field("_tutorialStartButton", &HelpManager::_tutorialStartButton),
        Field("_tutorialEndButton", &HelpManager::_tutorialEndButton),
    };
    // The champs panel's hero cards are made from its template when the tournament comes: one
    // card made here stands for them.
    auto* champs = w.Root().GetComponentInChildren<ChampView>(true);
    ASSERT_TRUE(champs && champs->_champHeroItem);
    engine::Node* card = champs->_champHeroItem(champs->node(), "ChampHeroItem#0");
    ASSERT_NE(card, nullptr);
    auto* hero = card->GetComponent<ChampHero>();
    ASSERT_NE(hero, nullptr);
    const FieldCase heroCases[] = {
        {"_chooseBtn",
         [&](engine::Node&) {
             return std::pair{card, NodeOf(hero->_chooseBtn)};
         }},
        {"_image",
         [&](engine::Node&) {
             return std::pair{card, NodeOf(hero->_image)};
         }},
        {"_heroNameText",
         [&](engine::Node&) {
             return std::pair{card, NodeOf(hero->_heroNameText)};
         }},
    };
    std::vector<FieldCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(heroCases), std::end(heroCases));
    for (const FieldCase& c : all) {
        const auto [owner, target] = c.nodes(w.Root());
        ASSERT_TRUE(owner && target) << c.field;
        const std::string name = target->Name().substr(0, target->Name().find('#'));
        EXPECT_EQ(name, FieldNodeName(c.field)) << target->Path();
        EXPECT_TRUE(owner->IsAncestorOf(target) || owner == target)
            << target->Path() << " lies outside " << owner->Path();
    }
}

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
