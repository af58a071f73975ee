// Help on the shipped game scene: what the end-to-end run through the binary does not reach.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/kv_store.h"
#include "engine/core/node.h"
#include "features/help/help_manager.h"
#include "scene_services/sidemenu_manager.h"
#include "tests/support/game_world.h"

using namespace narvo::test;
using Trelvani::HelpManager;
using Trelvani::SidemenuManager;

namespace {

bool Shown(GameWorld& w, const std::string& path) {
    engine::Node* n = w.Find(path);
    return n != nullptr && n->ActiveSelf();
}

// Help opened from the side menu while the tutorial's pages were left open keeps the tutorial:
// next on the last page still ends it. Names other than "help" (letter case counts) open nothing.
TEST(Help, TheMenuDuringTheTutorialKeepsItAndOtherNamesDoNothing) {
    GameWorld w(false);
    auto* help = w.Root().GetComponentInChildren<HelpManager>(true);
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(Shown(w, "HelpManager/TutorialStartPanel")) << "the tutorial was seen";

    for (const char* name : {"Help", "setting", "help "}) {
        SidemenuManager::OnChooseSideMenu.Invoke(name);
        EXPECT_FALSE(Shown(w, "HelpManager/HelpView")) << name;
    }

    help->StartTutorial();
    EXPECT_TRUE(Shown(w, "HelpManager/TutorialStartPanel"));
    help->CloseStartTutorial();
    help->ClickNext();
    SidemenuManager::OnChooseSideMenu.Invoke("help");
    EXPECT_EQ(help->Index(), 0);
    EXPECT_TRUE(help->IsTutorial());
    help->ClickPrev();
    EXPECT_EQ(help->Index(), static_cast<int>(help->_sprites.size()) - 1);
    help->ClickNext();
    EXPECT_FALSE(Shown(w, "HelpManager/HelpView"));
    EXPECT_TRUE(Shown(w, "HelpManager/TutorialEndPanel"));
    EXPECT_EQ(engine::KeyValueStore::Default().GetInt("tutorial"), 1);
}

}  // namespace
